// StemCache remembers the stem of every distinct word it has stemmed, so a
// program that stems millions of tokens stems each distinct word once per run.
// Its results are byte for byte those of stemWord (porter_stemmer.h),
// including the return value and the partial lower-casing of words that hold
// a byte other than an ASCII letter.
//
// Only words of ASCII letters are remembered; other words cost less to stem
// than to look up. Memory is bounded: only words of at most
// kMaxCachedWordBytes bytes are remembered, and once kMaxCachedWords words
// are held, later new words are stemmed directly without being remembered. A
// collection of random strings therefore costs time, never unbounded memory
// (a few tens of MB at most).
#ifndef TEXT_ANALYSIS_STEM_CACHE_H_
#define TEXT_ANALYSIS_STEM_CACHE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/text_hash.h"
#include "text-analysis/token_list.h"

namespace toolchain {

class StemCache {
 public:
  static constexpr size_t kMaxCachedWords = 1 << 18;
  static constexpr size_t kMaxCachedWordBytes = 24;

  StemCache() = default;
  StemCache(const StemCache&) = delete;
  StemCache& operator=(const StemCache&) = delete;

  // Same contract as stemWord: rewrites `word` to its stem and returns true,
  // or returns false when the word holds a non-letter byte (its leading
  // letters are then lower-cased).
  bool stem(std::string& word);

  // Number of words remembered.
  size_t size() const { return stems_.size(); }

 private:
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> stems_;
};

// Stems the text of every token of `list` through `cache`, from the first
// token to the last; the cursor is left on the last token. Gives the same
// texts as stemTokenList(list).
void stemTokenList(TokenList& list, StemCache& cache);

}  // namespace toolchain

#endif  // TEXT_ANALYSIS_STEM_CACHE_H_
