// EvaluationSettings says what `evaluate` measures and over which queries:
// the measures (-m), the relevance level (-l) and which judged queries count
// (-c, the default, or --only-run-queries), and the rule of the
// interpolated precisions (--iprec).
#ifndef EVALUATION_EVALUATION_SETTINGS_H_
#define EVALUATION_EVALUATION_SETTINGS_H_

#include <vector>

#include "evaluation-measures/measure.h"
#include "evaluation-measures/measure_selection.h"
#include "evaluation-measures/precision_recall.h"

namespace toolchain {

struct EvaluationSettings {
  // The measures reported, in the order of the report.
  std::vector<Measure> measures = MeasureSelection::defaults();
  // The grade from which a judgement counts as relevant.
  int relevanceLevel = 1;
  // True: every query the judgements hold is evaluated, and one the run has
  // no line for scores 0 on every measure (trec_eval -c). False: only the
  // judged queries the run has a line for.
  bool countMissingQueries = true;
  // When the interpolated precisions count a recall level reached (--iprec).
  RecallLevelRule recallRule = RecallLevelRule::kCeil;
};

}  // namespace toolchain

#endif  // EVALUATION_EVALUATION_SETTINGS_H_
