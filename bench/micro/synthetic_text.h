// SyntheticText makes the inputs of the micro-benchmarks: English-like words
// drawn from a fixed vocabulary with a skewed (Zipf-like) frequency, from a
// fixed seed, so every run measures the same bytes. The words are built from
// syllables and common suffixes, so the stemmer meets the endings it strips.
#ifndef BENCH_MICRO_SYNTHETIC_TEXT_H_
#define BENCH_MICRO_SYNTHETIC_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace toolchain {

class SyntheticText {
 public:
  // A vocabulary of `distinctWords` words.
  explicit SyntheticText(size_t distinctWords);

  // The distinct words, most frequent first.
  const std::vector<std::string>& vocabulary() const { return vocabulary_; }

  // `count` words drawn with the skewed frequency, from `seed`.
  std::vector<std::string> words(size_t count, uint64_t seed) const;

  // About `bytes` bytes of text: the drawn words separated by blanks, with
  // punctuation, a hyphenated compound now and then, and a line break every
  // dozen words.
  std::string text(size_t bytes, uint64_t seed) const;

 private:
  // The rank of the next drawn word, from the generator state `state`.
  size_t drawRank(uint64_t& state) const;

  std::vector<std::string> vocabulary_;
  // cumulative_[i]: the share of ranks 0 .. i, scaled to 2^32.
  std::vector<uint64_t> cumulative_;
};

}  // namespace toolchain

#endif  // BENCH_MICRO_SYNTHETIC_TEXT_H_
