#include "evaluation-measures/precision_recall.h"

namespace toolchain {

double recallLevel(int index) { return static_cast<double>(index) / 10.0; }

std::string recallLevelName(int index) {
  std::string name = "iprec_at_recall_";
  name += index == 10 ? "1.00" : "0." + std::to_string(index) + "0";
  return name;
}

}  // namespace toolchain
