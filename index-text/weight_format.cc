#include "index-text/weight_format.h"

#include <cmath>

#include "base/number_format.h"
#include "base/number_parse.h"

namespace toolchain {

void appendWeight(std::string& out, float weight) {
  appendGeneral(out, std::isfinite(weight) ? static_cast<double>(weight) : 0.0);
}

float weightAsRead(float weight) {
  // At most a dozen characters: the string stays in its own small buffer.
  std::string text;
  appendWeight(text, weight);
  return parseLeadingFloat(text);
}

}  // namespace toolchain
