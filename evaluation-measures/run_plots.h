// The two SVG plots of `evaluate`: the 11-point interpolated precision-recall
// curves of several runs, and the per-query difference in average precision
// between two runs. Both are self-contained documents that any browser shows.
#ifndef EVALUATION_RUN_PLOTS_H_
#define EVALUATION_RUN_PLOTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation-measures/precision_recall.h"

namespace toolchain {

// One run's curve and the name it has in the legend.
struct PlotCurve {
  std::string label;
  PrecisionRecallCurve curve;
};

// One query's difference of a measure, second run minus first.
struct QueryDifference {
  std::string queryId;
  double difference;
};

// The curves of `runs` (one colour and marker each, in order; a legend below
// the axes names them) on axes from 0 to 1 with ticks every 0.1. Each curve is
// one path element through its 11 points, and the axes are the line elements
// with ids "x-axis" (recall 0 to 1, left to right) and "y-axis" (precision 0
// to 1, bottom to top), so a reader can map the points back to values. The
// title names `qrelsName` and the `queryCount`.
std::string precisionRecallPlot(const std::vector<PlotCurve>& runs, std::string_view qrelsName,
                                int64_t queryCount);

// A bar per query of `differences`, sorted from the largest gain to the
// largest loss (equal ones by query id), gains above the zero line and losses
// below; the title says which run is subtracted from which and counts the
// wins, losses and ties. Each bar's title (a tooltip) gives its query and
// value with its sign: four decimals ("q7: -0.1250"), or two significant
// digits where four decimals would show 0 ("q9: -3.5e-05").
std::string queryDifferencePlot(std::vector<QueryDifference> differences,
                                std::string_view firstLabel, std::string_view secondLabel);

}  // namespace toolchain

#endif  // EVALUATION_RUN_PLOTS_H_
