// Fuzzes the Porter stemmer and its cache: the input is split at newlines
// into words of any bytes. For every word stemWord and StemCache::stem (a
// fresh cache, and a cache kept for the whole run, asked twice) must give the
// same result and the same text; a stem is never longer than its word; a
// stemmed word is lower-case letters only; a refused word keeps every byte
// from its first non-letter on. Whole token lists stemmed both ways agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "text-analysis/porter_stemmer.h"
#include "text-analysis/stem_cache.h"
#include "text-analysis/token_list.h"

namespace toolchain {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void checkWord(const std::string& word, StemCache& runCache) {
  std::string direct = word;
  bool directResult = stemWord(direct);
  fuzzCheck(direct.size() <= word.size(), "a stem is never longer than its word");

  size_t firstOther = 0;
  while (firstOther < word.size() && isAsciiLetter(word[firstOther])) ++firstOther;
  if (directResult) {
    fuzzCheck(firstOther == word.size(), "stemWord accepts only words of letters");
    for (char c : direct) fuzzCheck(c >= 'a' && c <= 'z', "a stem is lower-case letters");
  } else {
    fuzzCheck(firstOther < word.size(), "stemWord refuses only words with a non-letter");
    std::string expected = word;
    for (size_t i = 0; i < firstOther; ++i) expected[i] = lowerAscii(expected[i]);
    fuzzCheck(direct == expected, "a refused word is only lower-cased up to its first non-letter");
  }

  StemCache freshCache;
  std::string fresh = word;
  fuzzCheck(freshCache.stem(fresh) == directResult && fresh == direct,
            "a fresh StemCache agrees with stemWord");
  for (int round = 0; round < 2; ++round) {
    std::string cached = word;
    fuzzCheck(runCache.stem(cached) == directResult && cached == direct,
              "a long-lived StemCache agrees with stemWord");
  }
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static StemCache runCache;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    size_t end = bytes.find('\n', start);
    words.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  TokenList direct;
  TokenList cached;
  for (const std::string& word : words) {
    checkWord(word, runCache);
    direct.append(kWordToken, word, 1.0f);
    cached.append(kWordToken, word, 1.0f);
  }
  StemCache listCache;
  stemTokenList(direct);
  stemTokenList(cached, listCache);
  direct.rewind();
  cached.rewind();
  do {
    fuzzCheck(*direct.currentText() == *cached.currentText(),
              "stemTokenList with and without a cache agree");
  } while (direct.next() && cached.next());
  return 0;
}
