// The paired randomization test that `evaluate` uses to say whether two runs
// differ by more than chance: the per-query differences of a measure are
// taken as they are and with every sign pattern drawn at random; the
// two-sided p is the share of patterns whose summed difference is at least as
// far from 0 as the observed one.
//
// The draws come from std::mt19937_64 (whose output sequence the C++ standard
// fixes) started from a fixed seed, one bit per query and pattern (each
// pattern starts on a fresh 64-bit draw), so the same
// differences always give the same p on every machine.
#ifndef EVALUATION_PAIRED_RANDOMIZATION_H_
#define EVALUATION_PAIRED_RANDOMIZATION_H_

#include <cstdint>
#include <vector>

namespace toolchain {

// The settings every comparison of `evaluate` uses; its output names them.
inline constexpr int64_t kRandomizationPermutations = 100000;
inline constexpr uint64_t kRandomizationSeed = 14014;

// The two-sided p of `differences` (one per query, second run minus first)
// under `permutations` random sign patterns (at least 1) drawn from `seed`.
// The observed pattern counts as one of them: p = (b + 1) / (permutations +
// 1), b the number of drawn patterns whose |sum| reaches the observed |sum|
// (sums within 1e-9 of each other count as equal, so rounding in the order of
// additions does not decide). No queries, or only zero differences, give 1.
double pairedRandomizationP(const std::vector<double>& differences,
                            int64_t permutations = kRandomizationPermutations,
                            uint64_t seed = kRandomizationSeed);

}  // namespace toolchain

#endif  // EVALUATION_PAIRED_RANDOMIZATION_H_
