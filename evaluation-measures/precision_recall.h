// The 11 recall levels of interpolated precision-recall curves (0.0, 0.1,
// ..., 1.0), their names in reports and the rule that says how many relevant
// documents reach a level; JudgedRanking::curve() computes a query's curve.
#ifndef EVALUATION_PRECISION_RECALL_H_
#define EVALUATION_PRECISION_RECALL_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace toolchain {

inline constexpr int kRecallLevels = 11;
// The interpolated precision at each recall level, level 0 first.
using PrecisionRecallCurve = std::array<double, kRecallLevels>;

// The recall of level `index` (0 .. 10): index / 10.
double recallLevel(int index);

// The measure name of level `index` in reports: "iprec_at_recall_0.00" ..
// "iprec_at_recall_1.00".
std::string recallLevelName(int index);

// How many of a query's R relevant documents must be found for the recall
// level r (index / 10) to count as reached (--iprec).
enum class RecallLevelRule {
  kCeil,      // ceil(r * R): recall at least r, exactly (the default)
  kTrecEval,  // r * R rounded to the nearest whole number, halves up, as trec_eval 10
              // counts: below ceil(r * R) where the fraction of r * R is under one half
};

// The number of relevant documents found at which level `index` (0 .. 10) of
// a query with `relevantCount` relevant documents is reached under `rule`,
// counted in whole numbers so that no level is missed by a rounding of r * R.
int relevantNeeded(int index, int relevantCount, RecallLevelRule rule);

// The rule named `name` on the command line ("ceil", "trec_eval"); nothing
// for any other text.
std::optional<RecallLevelRule> recallLevelRuleNamed(std::string_view name);

}  // namespace toolchain

#endif  // EVALUATION_PRECISION_RECALL_H_
