/*
 * Scales p values in ascending order and writes the results back in input order.
 */
#include "evaluation-measures/holm_correction.h"

#include <algorithm>
#include <numeric>

namespace toolchain {

std::vector<double> holmAdjusted(const std::vector<double>& pValues) {
  const size_t m = pValues.size();
  std::vector<size_t> order(m);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return pValues[a] < pValues[b]; });
  std::vector<double> adjusted(m, 0.0);
  double running = 0.0;
  for (size_t i = 0; i < m; ++i) {
    const double scaled = std::min(1.0, static_cast<double>(m - i) * pValues[order[i]]);
    // Keeps the results from falling: {0.04, 0.01, 0.03} scales in sorted order to 0.03, 0.06,
    // 0.04 and returns {0.06, 0.03, 0.06}.
    running = std::max(running, scaled);
    adjusted[order[i]] = running;
  }
  return adjusted;
}

}  // namespace toolchain
