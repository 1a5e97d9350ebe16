// Fuzzes the token scanner: the input's bytes are written to a file and
// scanned. Whatever the bytes, every token must have a type the scanner
// makes (2, 4, 10), a non-empty text of a-z, 0-9, "_", "/" and "-" only,
// and weight 1; the tokens must be those that a plain longest-match reading
// of the seven word rules gives (written out below, independently of flex);
// a second scan of the same file must give the same tokens (nothing carries
// over between files); and removing the carriage returns before newlines
// must not change the tokens.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "text-analysis/token_list.h"
#include "text-analysis/token_scanner.h"

namespace toolchain {

namespace {

struct ScannedToken {
  int32_t type;
  std::string text;
  bool operator==(const ScannedToken&) const = default;
};

bool isTokenByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '/' || c == '-';
}

// Scans `path` and returns its tokens, checking each one. A fatal error of
// the scanner (none is expected for a readable file) is a finding.
std::vector<ScannedToken> scanChecked(const std::string& path) {
  TokenList list;
  try {
    scanFile(path, AnalysisSettings(), list);
  } catch (const FatalError&) {
    fuzzCheck(false, "scanFile failed on a readable file");
  }
  std::vector<ScannedToken> tokens;
  tokens.reserve(list.size());
  list.rewind();
  if (list.isEmpty()) return tokens;
  do {
    int32_t type = list.currentType();
    const std::string& text = *list.currentText();
    fuzzCheck(type == kWordToken || type == kCompoundToken || type == kApostropheWordToken,
              "token type is 2, 4 or 10");
    fuzzCheck(!text.empty(), "token text is not empty");
    for (char c : text) fuzzCheck(isTokenByte(c), "token text holds only a-z 0-9 _ / -");
    fuzzCheck(list.currentWeight() == 1.0f, "token weight is 1");
    tokens.push_back({type, text});
  } while (list.next());
  return tokens;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isLetter(c) || isDigit(c); }
bool isWordByte(char c) { return isAlnum(c) || c == '_' || c == '/'; }

// Length of the run of bytes from `i` on that satisfy `in`.
template <typename Predicate>
size_t runLength(std::string_view bytes, size_t i, Predicate in) {
  size_t end = i;
  while (end < bytes.size() && in(bytes[end])) ++end;
  return end - i;
}

// The tokens of `bytes` by the word rules, each taken as the longest match
// at the current position (the earlier rule on equal lengths):
//   1 [A-Za-z0-9_/]+                         type 2
//   2 [A-Za-z]+'[A-Za-z']*                   type 10, apostrophes deleted
//   3 [A-Za-z0-9_/]+[.,][A-Za-z0-9_/.,]*     type 2, points and commas deleted
//   4 [A-Za-z0-9]+(-[A-Za-z0-9]+)+           type 4
//   5 "<" "/"? [!A-Za-z] [^>]* ">"           skipped
//   6, 7 any other single byte               skipped
std::vector<ScannedToken> referenceTokens(std::string_view bytes) {
  std::vector<ScannedToken> tokens;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t words = runLength(bytes, i, isWordByte);
    size_t rule1 = words;
    size_t rule2 = 0;
    size_t letters = runLength(bytes, i, isLetter);
    if (letters > 0 && i + letters < bytes.size() && bytes[i + letters] == '\'') {
      rule2 = letters + 1 +
              runLength(bytes, i + letters + 1, [](char c) { return isLetter(c) || c == '\''; });
    }
    size_t rule3 = 0;
    if (words > 0 && i + words < bytes.size() &&
        (bytes[i + words] == '.' || bytes[i + words] == ',')) {
      rule3 = words + 1 + runLength(bytes, i + words + 1, [](char c) {
                return isWordByte(c) || c == '.' || c == ',';
              });
    }
    size_t rule4 = 0;
    size_t alnums = runLength(bytes, i, isAlnum);
    if (alnums > 0) {
      size_t end = i + alnums;
      while (end + 1 < bytes.size() && bytes[end] == '-' && isAlnum(bytes[end + 1])) {
        end += 1 + runLength(bytes, end + 1, isAlnum);
      }
      if (end > i + alnums) rule4 = end - i;
    }
    size_t rule5 = 0;
    if (bytes[i] == '<') {
      size_t j = i + 1;
      if (j < bytes.size() && bytes[j] == '/') ++j;
      if (j < bytes.size() && (bytes[j] == '!' || isLetter(bytes[j]))) {
        size_t close = bytes.find('>', j + 1);
        if (close != std::string_view::npos) rule5 = close + 1 - i;
      }
    }
    size_t longest = std::max({rule1, rule2, rule3, rule4, rule5, size_t{1}});
    std::string_view match = bytes.substr(i, longest);
    i += longest;
    auto keep = [&](int32_t type, char dropOne, char dropTwo) {
      std::string text;
      for (char c : match) {
        if (c == dropOne || c == dropTwo) continue;
        text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      }
      tokens.push_back({type, text});
    };
    if (longest == rule1) {
      keep(kWordToken, '\0', '\0');
    } else if (longest == rule2) {
      keep(kApostropheWordToken, '\'', '\'');
    } else if (longest == rule3) {
      keep(kWordToken, '.', ',');
    } else if (longest == rule4) {
      keep(kCompoundToken, '\0', '\0');
    }
  }
  return tokens;
}

std::string withoutCarriageReturnsBeforeNewlines(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("document");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string& path = input.write(bytes);
  std::vector<ScannedToken> first = scanChecked(path);
  size_t textBytes = 0;
  for (const ScannedToken& token : first) textBytes += token.text.size();
  fuzzCheck(textBytes <= size, "token texts are never longer than the input");
  fuzzCheck(first == referenceTokens(bytes), "the tokens are those of the word rules");
  fuzzCheck(scanChecked(path) == first, "a second scan of the same file gives the same tokens");

  std::string lineFeedOnly = withoutCarriageReturnsBeforeNewlines(bytes);
  if (lineFeedOnly.size() != size) {
    fuzzCheck(scanChecked(input.write(lineFeedOnly)) == first,
              "CR LF and LF line ends give the same tokens");
  }
  return 0;
}
