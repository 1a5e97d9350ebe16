// RunComparison evaluates several runs against the same judgements and lays
// their figures side by side: per measure one column per run, then, for every
// run after the first, its difference to the first run and the two-sided p of
// a paired randomization test over the queries (paired_randomization.h).
//
// Each run's queries and means are those its EvaluationReport gives, so a
// run's column holds exactly the figures `evaluate` prints for it alone. The
// test pairs the queries that either run counts; a query one run does not
// count enters with 0 for it.
#ifndef EVALUATION_RUN_COMPARISON_H_
#define EVALUATION_RUN_COMPARISON_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "evaluation/precision_recall.h"
#include "evaluation/run_plots.h"
#include "evaluation/trec_qrels.h"
#include "evaluation/trec_run.h"

class RunComparison {
 public:
  // Scores every run of `runs` (named by `names`, the same count, at least
  // one); keeps no reference to its arguments.
  static RunComparison compute(const std::vector<std::string>& names,
                               const std::vector<TrecRun>& runs, const TrecQrels& qrels);

  // The side-by-side table. Lines "run\t<i>\t<name>" name the columns, a
  // "test\t..." line states the test's settings, a header line follows; then,
  // when `perQuery`, "<measure>\t<qid>\t<value of each run>\t<difference of
  // each later run>" for every query ("-" for a run that does not count the
  // query), and last the "all" lines with differences and p values (a "*"
  // after p below 0.05) and "num_q\tall\t<count of each run>". The four
  // measures come first, then with `curves` the 11 interpolated precisions.
  // Values and differences have four decimals, p five.
  std::string format(bool perQuery, bool curves) const;

  // The interpolated precisions of the first run alone, in the layout of the
  // measure lines of EvaluationReport::format: per query first (when
  // `perQuery`), then the means for "all".
  std::string formatFirstRunCurves(bool perQuery) const;

  // Every run's mean curve, labelled with its name.
  std::vector<PlotCurve> meanCurves() const;

  // Average precision of the second run minus that of the first, per query
  // that either counts. Needs at least two runs.
  std::vector<QueryDifference> averagePrecisionDifferences() const;

  // The number of queries the first run counts.
  int64_t firstRunQueryCount() const;

  int runCount() const { return static_cast<int>(runs_.size()); }
  const std::string& runName(int index) const { return runs_[static_cast<size_t>(index)].name; }

 private:
  // Measure values of one query, in kMeasures order, then the curve.
  using Values = std::vector<double>;
  struct RunFigures {
    std::string name;
    std::map<std::string, Values> queries;  // by query id, in byte order
    Values means;
  };

  // The per-query differences of `measure`, run `other` minus the first,
  // over the queries either counts (0 for a run that does not), by query id.
  std::vector<QueryDifference> differencesTo(int other, size_t measure) const;
  // The randomization test's p for those differences.
  double pValue(int other, size_t measure) const;

  std::vector<RunFigures> runs_;
};

#endif  // EVALUATION_RUN_COMPARISON_H_
