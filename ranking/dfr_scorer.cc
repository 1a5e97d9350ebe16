/*
 * Computes the two factors of an InL2 part separately.
 */
#include "ranking/dfr_scorer.h"

#include <algorithm>
#include <cmath>

namespace toolchain {

DfrScorer::DfrScorer(double c, double documentCount, double averageLength)
    : c_(c), document_count_(documentCount), average_length_(averageLength) {}

double DfrScorer::informativeness(double df) const {
  const double held = std::clamp(df, 0.0, document_count_);
  return std::log2((document_count_ + 1.0) / (held + 0.5));
}

double DfrScorer::termPart(double tf, double dl, double informativeness) const {
  // With c = 1 and dl equal to the average, the logarithm is 1 and tfn = tf; a count of 3 then
  // earns 3/4 of the informativeness.
  const double tfn = tf * std::log2(1.0 + c_ * average_length_ / dl);
  return tfn / (tfn + 1.0) * informativeness;
}

}  // namespace toolchain
