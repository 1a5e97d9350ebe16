/*
 * Replaces a non-finite weight with 0.0 before it is widened and formatted, so appendGeneral
 * receives finite values only.
 */
#include "index-store/weight_format.h"

#include <cmath>

#include "base/number_format.h"

namespace toolchain {

void appendWeight(std::string& out, float weight) {
  appendGeneral(out, std::isfinite(weight) ? static_cast<double>(weight) : 0.0);
}

}  // namespace toolchain
