/*
 * Computes BM25's idf and tests whether the parameters allow score bounds.
 */
#include "ranking/bm25_scorer.h"

#include <algorithm>
#include <cmath>

namespace toolchain {

Bm25Scorer::Term Bm25Scorer::term(double df) const {
  const double n = document_count_;
  // With N = 10, a df of 12 is held to 10, giving ln(1 + 0.5 / 10.5), still above 0.
  const double held = std::clamp(df, 0.0, n);
  return Term{std::log(1.0 + (n - held + 0.5) / (held + 0.5))};
}

bool Bm25Scorer::boundsHold() const {
  return k1_ >= 0.0 && std::isfinite(k1_) && b_ >= 0.0 && b_ <= 1.0 && average_length_ > 0.0 &&
         std::isfinite(average_length_);
}

}  // namespace toolchain
