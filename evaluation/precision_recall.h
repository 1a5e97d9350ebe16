// The 11-point interpolated precision-recall curve of one query: at each
// recall level 0.0, 0.1, ..., 1.0 the highest precision the ranking reaches at
// any rank whose recall is at least that level (0 where it never gets there).
#ifndef EVALUATION_PRECISION_RECALL_H_
#define EVALUATION_PRECISION_RECALL_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/query_judgments.h"

inline constexpr int kRecallLevels = 11;
using PrecisionRecallCurve = std::array<double, kRecallLevels>;

// The recall of level `index` (0 .. 10): index / 10.
double recallLevel(int index);

// The measure name of level `index` in reports: "iprec_at_recall_0.00" ..
// "iprec_at_recall_1.00".
std::string recallLevelName(int index);

// The curve of `ranking` (distinct docnos, best first) against `judgments`.
// A query without relevant documents gives 0 at every level.
PrecisionRecallCurve interpolatedPrecision(const std::vector<std::string_view>& ranking,
                                           const QueryJudgments& judgments);

#endif  // EVALUATION_PRECISION_RECALL_H_
