// Holm's step-down correction of p values for multiple comparisons, which
// `evaluate --correction holm` applies to the comparisons of every later run
// with the first, measure by measure.
#ifndef EVALUATION_HOLM_CORRECTION_H_
#define EVALUATION_HOLM_CORRECTION_H_

#include <vector>

namespace toolchain {

// The adjusted p of each of `pValues`, in the same order: with the m values
// sorted p(1) <= ... <= p(m), the i-th adjusted is the largest of
// min(1, (m - j + 1) * p(j)) over j <= i. Rejecting where the adjusted p is
// below alpha keeps the family-wise error rate at alpha.
std::vector<double> holmAdjusted(const std::vector<double>& pValues);

}  // namespace toolchain

#endif  // EVALUATION_HOLM_CORRECTION_H_
