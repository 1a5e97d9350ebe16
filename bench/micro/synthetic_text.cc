/*
 * Builds a vocabulary from syllables and suffixes and draws words from it by rank with Zipf
 * frequencies. The constructor fills vocabulary_ and the parallel table cumulative_; words and
 * text then call drawRank, which turns a random number into an index into both. The generator
 * state is passed by reference through each draw, so the order of the draws decides the output for
 * a given seed.
 */
#include "bench/micro/synthetic_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace toolchain {

namespace {

// splitmix64: a small generator with the same output on every machine.
uint64_t nextRandom(uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr std::array<std::string_view, 24> kSyllables = {
    "con",   "ver",   "sa", "tion",  "gal",  "ax",   "tel", "e",  "scope", "ob",   "ser", "ve",
    "bread", "dough", "ri", "struc", "ture", "flow", "lay", "er", "mo",    "ment", "um",  "pro"};
// The three empty entries leave about a quarter of the words without a suffix.
constexpr std::array<std::string_view, 12> kSuffixes = {
    "", "", "", "s", "ing", "ed", "ation", "ness", "ful", "ly", "ies", "ement"};

}  // namespace

SyntheticText::SyntheticText(size_t distinctWords) {
  uint64_t state = 17;
  vocabulary_.reserve(distinctWords);
  // Each word depends only on the state and the number of words before it, so a smaller vocabulary
  // is a prefix of a larger one.
  while (vocabulary_.size() < distinctWords) {
    std::string word;
    const size_t syllables = 1 + nextRandom(state) % 3;
    for (size_t i = 0; i < syllables; ++i) {
      word += kSyllables[nextRandom(state) % kSyllables.size()];
    }
    word += kSuffixes[nextRandom(state) % kSuffixes.size()];
    // Distinct words: a number makes a repeated spelling new.
    if (vocabulary_.size() >= 2000) word += std::to_string(vocabulary_.size() % 997);
    vocabulary_.push_back(std::move(word));
  }
  // Zipf weights 1 / (rank + 1), scaled into 32-bit cumulative shares.
  double total = 0.0;
  for (size_t rank = 0; rank < distinctWords; ++rank) total += 1.0 / static_cast<double>(rank + 1);
  double running = 0.0;
  cumulative_.reserve(distinctWords);
  for (size_t rank = 0; rank < distinctWords; ++rank) {
    running += 1.0 / static_cast<double>(rank + 1);
    // With three words the weights 1, 1/2 and 1/3 give shares of about 0.545, 0.818 and 1, each
    // multiplied by 2^32.
    cumulative_.push_back(static_cast<uint64_t>(running / total * 4294967296.0));
  }
}

size_t SyntheticText::drawRank(uint64_t& state) const {
  const uint64_t draw = nextRandom(state) >> 32;
  // Finds the first share above the draw: with those three words, a draw at 0.6 of the range
  // passes 0.545 and gives rank 1.
  const auto at = std::upper_bound(cumulative_.begin(), cumulative_.end(), draw);
  return std::min(static_cast<size_t>(at - cumulative_.begin()), cumulative_.size() - 1);
}

std::vector<std::string> SyntheticText::words(size_t count, uint64_t seed) const {
  std::vector<std::string> drawn;
  drawn.reserve(count);
  // The seed is a by-value copy that serves as the running state, so equal arguments give equal
  // words.
  for (size_t i = 0; i < count; ++i) drawn.push_back(vocabulary_[drawRank(seed)]);
  return drawn;
}

std::string SyntheticText::text(size_t bytes, uint64_t seed) const {
  std::string out;
  out.reserve(bytes + 64);
  size_t onLine = 0;
  // The size is tested only before a word is added, so the text can run past the requested bytes
  // by the last word or compound and its separators. A hyphenated compound counts as one of the
  // twelve words on a line.
  while (out.size() < bytes) {
    out += vocabulary_[drawRank(seed)];
    const uint64_t roll = nextRandom(seed) % 20;
    if (roll == 0) {
      out += '-';
      out += vocabulary_[drawRank(seed)];
    } else if (roll == 1) {
      out += ',';
    } else if (roll == 2) {
      out += '.';
    }
    if (++onLine == 12) {
      out += '\n';
      onLine = 0;
    } else {
      out += ' ';
    }
  }
  return out;
}

}  // namespace toolchain
