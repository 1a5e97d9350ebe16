// The paired t-test `evaluate --test t` uses beside the randomization test:
// t = mean / (s / sqrt(n)) over the n per-query differences (s their sample
// standard deviation), and the two-sided p of Student's t distribution with
// n - 1 degrees of freedom.
#ifndef EVALUATION_PAIRED_T_TEST_H_
#define EVALUATION_PAIRED_T_TEST_H_

#include <vector>

namespace toolchain {

// The two-sided p of `differences` (one per query, second run minus first).
// Fewer than two queries, or differences that are all 0, give 1; equal
// differences that are not 0 (s = 0) give 0.
double pairedTTestP(const std::vector<double>& differences);

// The two-sided tail probability P(|T| >= |t|) of Student's t distribution
// with `degreesOfFreedom` (at least 1) degrees of freedom.
double studentTwoSidedP(double t, double degreesOfFreedom);

}  // namespace toolchain

#endif  // EVALUATION_PAIRED_T_TEST_H_
