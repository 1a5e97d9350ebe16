#include "evaluation-measures/paired_randomization.h"

#include <cmath>
#include <random>

namespace toolchain {

namespace {

// Sums that differ by less than this are the same sum: per-query differences
// of measures between 0 and 1 summed in another order differ by far less.
constexpr double kSumTolerance = 1e-9;

}  // namespace

double pairedRandomizationP(const std::vector<double>& differences, int64_t permutations,
                            uint64_t seed) {
  double observed = 0.0;
  bool anyNonZero = false;
  for (double difference : differences) {
    observed += difference;
    anyNonZero = anyNonZero || difference != 0.0;
  }
  if (!anyNonZero || permutations < 1) return 1.0;
  const double threshold = std::fabs(observed) - kSumTolerance;

  // Queries are taken eight at a time: the signed sums of a group of eight
  // for all 256 sign patterns are tabled once, so a drawn pattern costs one
  // lookup per byte of random bits. The last group is padded with zeros.
  const size_t groups = (differences.size() + 7) / 8;
  std::vector<double> table(groups * 256, 0.0);
  for (size_t g = 0; g < groups; ++g) {
    for (unsigned mask = 0; mask < 256; ++mask) {
      double sum = 0.0;
      for (size_t j = 0; j < 8; ++j) {
        const size_t query = g * 8 + j;
        if (query >= differences.size()) break;
        sum += (mask >> j & 1u) != 0 ? -differences[query] : differences[query];
      }
      table[g * 256 + mask] = sum;
    }
  }

  std::mt19937_64 engine(seed);
  int64_t reached = 0;
  for (int64_t p = 0; p < permutations; ++p) {
    double sum = 0.0;
    uint64_t bits = 0;
    int bytesLeft = 0;
    for (size_t g = 0; g < groups; ++g) {
      if (bytesLeft == 0) {
        bits = engine();
        bytesLeft = 8;
      }
      sum += table[g * 256 + (bits & 0xFFu)];
      bits >>= 8;
      --bytesLeft;
    }
    if (std::fabs(sum) >= threshold) ++reached;
  }
  return static_cast<double>(reached + 1) / static_cast<double>(permutations + 1);
}

}  // namespace toolchain
