// The 11 recall levels of interpolated precision-recall curves (0.0, 0.1,
// ..., 1.0) and their names in reports; JudgedRanking::curve() computes a
// query's curve.
#ifndef EVALUATION_PRECISION_RECALL_H_
#define EVALUATION_PRECISION_RECALL_H_

#include <array>
#include <string>

namespace toolchain {

inline constexpr int kRecallLevels = 11;
// The interpolated precision at each recall level, level 0 first.
using PrecisionRecallCurve = std::array<double, kRecallLevels>;

// The recall of level `index` (0 .. 10): index / 10.
double recallLevel(int index);

// The measure name of level `index` in reports: "iprec_at_recall_0.00" ..
// "iprec_at_recall_1.00".
std::string recallLevelName(int index);

}  // namespace toolchain

#endif  // EVALUATION_PRECISION_RECALL_H_
