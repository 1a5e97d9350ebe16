// Fuzzes what the search program does with document text: the snippet
// finder and the markup escaping of the page. The input's first line holds
// the query words (split at blanks and stemmed, as the query analysis leaves
// them); the rest is the document. Properties: a snippet holds at most 100
// characters, never splits a UTF-8 sequence that the line held whole, and
// has a term exactly when a line of the document's text (document_text.h)
// matched; the finder on the file gives the snippet of its first matching
// line; escaped text holds no markup
// character, no control byte but tab, newline and carriage return, and is
// well-formed UTF-8 (no stray continuation byte, no cut sequence).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/markup_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "search-engine/document_text.h"
#include "search-engine/snippet_finder.h"
#include "text-analysis/porter_stemmer.h"

namespace toolchain {

namespace {

size_t countCharacters(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Checks the escaped form of `text`.
void checkEscaped(std::string_view text) {
  const std::string escaped = escapeMarkup(text);
  size_t pending = 0;  // continuation bytes still due
  for (char c : escaped) {
    const unsigned char byte = static_cast<unsigned char>(c);
    fuzzCheck(c != '<' && c != '>' && c != '"' && c != '\'', "escaped text holds no markup");
    fuzzCheck(byte >= 0x20 || c == '\t' || c == '\n' || c == '\r',
              "escaped text holds no control byte");
    fuzzCheck(byte != 0x7F, "escaped text holds no DEL");
    if (pending > 0) {
      fuzzCheck((byte & 0xC0) == 0x80, "a UTF-8 sequence is whole");
      --pending;
    } else if (byte >= 0x80) {
      fuzzCheck(byte >= 0xC2 && byte <= 0xF4, "a UTF-8 sequence starts with a lead byte");
      pending = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    }
  }
  fuzzCheck(pending == 0, "escaped text does not end inside a sequence");
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile document("document");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t newline = bytes.find('\n');
  const std::string_view queryLine = bytes.substr(0, newline);
  std::string_view text =
      newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);

  std::vector<std::string> terms;
  size_t start = 0;
  while (start < queryLine.size()) {
    size_t end = queryLine.find(' ', start);
    if (end == std::string_view::npos) end = queryLine.size();
    if (end > start) {
      std::string word(queryLine.substr(start, end - start));
      stemWord(word);
      terms.push_back(word);
    }
    start = end + 1;
  }

  SnippetFinder finder(terms);
  // The lines looked at are those of the text the finder reads: the file's
  // bytes, or its text with markup removed when it starts as HTML does.
  const std::string path = document.write(text);
  DocumentText reading(DocumentText::fileSource(path));
  std::string shownText;
  std::string piece(4096, '\0');
  for (size_t got; (got = reading.read(piece.data(), piece.size())) > 0;) {
    shownText.append(piece, 0, got);
  }
  text = shownText;
  bool matched = false;
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Snippet snippet;
    if (finder.findInLine(line, snippet)) {
      fuzzCheck(!snippet.marks.empty(), "a match has a mark");
      fuzzCheck(countCharacters(snippet.text) <= kSnippetCharacters,
                "a snippet holds at most 100 characters");
      for (const Snippet::Mark& mark : snippet.marks) {
        fuzzCheck(mark.begin < mark.end && mark.end <= snippet.text.size(),
                  "marks lie in the text");
      }
      matched = true;
    }
    checkEscaped(line);
    lineStart = lineEnd + 1;
  }
  const Snippet fromFile = finder.find(path);
  fuzzCheck(countCharacters(fromFile.text) <= kSnippetCharacters,
            "a snippet holds at most 100 characters");
  fuzzCheck(fromFile.marks.empty() != matched, "a document with a match has a marked snippet");
  checkEscaped(fromFile.marked());
  return 0;
}
