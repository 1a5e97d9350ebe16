#include "evaluation-measures/precision_recall.h"

#include <cstdint>

namespace toolchain {

int relevantNeeded(int index, int relevantCount, RecallLevelRule rule) {
  // index * R / 10 in whole numbers: its ceiling, or its nearest whole number
  // with halves going up.
  const int64_t tenths = static_cast<int64_t>(index) * relevantCount;
  return static_cast<int>(rule == RecallLevelRule::kCeil ? (tenths + 9) / 10 : (tenths + 5) / 10);
}

std::optional<RecallLevelRule> recallLevelRuleNamed(std::string_view name) {
  if (name == "ceil") return RecallLevelRule::kCeil;
  if (name == "trec_eval") return RecallLevelRule::kTrecEval;
  return std::nullopt;
}

double recallLevel(int index) { return static_cast<double>(index) / 10.0; }

std::string recallLevelName(int index) {
  std::string name = "iprec_at_recall_";
  name += index == 10 ? "1.00" : "0." + std::to_string(index) + "0";
  return name;
}

}  // namespace toolchain
