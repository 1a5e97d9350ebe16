// RunComparison evaluates several runs against the same judgements and lays
// their figures side by side: per measure one column per run, then, for every
// run after the first, its difference to the first run and the two-sided p of
// a paired test over the queries (the randomization test of
// paired_randomization.h or the t-test of paired_t_test.h, optionally with
// Holm's correction over the later runs).
//
// Each run's queries and means are those its EvaluationReport gives, so a
// run's column holds exactly the figures `evaluate` prints for it alone. The
// test pairs the queries that either run counts; a query one run does not
// count enters with 0 for it. Besides the measures of the settings, every
// run carries the 11 interpolated precisions, for --pr and the plots.
#ifndef EVALUATION_RUN_COMPARISON_H_
#define EVALUATION_RUN_COMPARISON_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "evaluation-measures/comparison_settings.h"
#include "evaluation-measures/evaluation_settings.h"
#include "evaluation-measures/precision_recall.h"
#include "evaluation-measures/run_plots.h"
#include "evaluation-measures/trec_qrels.h"
#include "evaluation-measures/trec_run.h"

namespace toolchain {

class RunComparison {
 public:
  // Scores every run of `runs` (named by `names`, the same count, at least
  // one); keeps no reference to its arguments.
  static RunComparison compute(const std::vector<std::string>& names,
                               const std::vector<TrecRun>& runs, const TrecQrels& qrels,
                               const EvaluationSettings& settings = {},
                               const ComparisonSettings& comparison = {});

  // The side-by-side table. Lines "run\t<i>\t<name>" name the columns, a
  // "test\t..." line states the test's settings, a header line follows; then,
  // when `perQuery`, "<measure>\t<qid>\t<value of each run>\t<difference of
  // each later run>" for every query ("-" for a run that does not count the
  // query), and last the "all" lines with differences and p values (a "*"
  // after p below 0.05; the header names the column "p_holm(2-1)" when the
  // p values are adjusted) and "num_q\tall\t<count of each run>". The
  // measures of the settings come first, then with `curves` the 11
  // interpolated precisions that are not among them. Values and differences
  // have four decimals (counts none: the "all" line sums them), p five.
  std::string format(bool perQuery, bool curves) const;

  // The interpolated precisions of the first run alone, in the layout of the
  // measure lines of EvaluationReport::format: per query first (when
  // `perQuery`), then the means for "all".
  std::string formatFirstRunCurves(bool perQuery) const;

  // The same figures as one JSON object: "runs", one object per run with its
  // "name", "tag", "num_q", "means" (measure name to value, the counts
  // summed) and, when
  // `perQuery`, "queries" (query id to measure name to value); with more
  // than one run also "test" (its settings) and "comparisons", one object
  // per later run and measure with "run", "baseline", "measure",
  // "difference", "p" and "significant". Values are written with the
  // shortest digits that read back as the same double.
  std::string formatJson(bool perQuery, bool curves) const;

  // The same figures as CSV rows under the header
  // "run,baseline,measure,qid,value,p": each run's values (per query when
  // `perQuery`, then "all", then num_q), empty baseline and p; then each
  // later run's differences to the first for "all", with the first run as
  // baseline, the difference as value and its p.
  std::string formatCsv(bool perQuery, bool curves) const;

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
  // Measure values of one query, in measures_ order.
  using Values = std::vector<double>;
  struct RunFigures {
    std::string name;
    std::string tag;
    std::map<std::string, Values> queries;  // by query id, in byte order
    Values means;
  };

  // The indexes into measures_ of the rows printed: the selected measures,
  // then with `curves` the interpolated precisions added for the curves.
  std::vector<size_t> rows(bool curves) const;
  // The per-query differences of `measure`, run `other` minus the first,
  // over the queries either counts (0 for a run that does not), by query id.
  std::vector<QueryDifference> differencesTo(int other, size_t measure) const;
  // The p of each later run (index r - 1) for `measure`, adjusted when the
  // settings say so.
  std::vector<double> pValues(size_t measure) const;
  std::string testLine() const;

  std::vector<Measure> measures_;
  size_t selected_count_ = 0;        // measures_ from the settings
  std::vector<size_t> curve_index_;  // measures_ index of each recall level
  size_t map_index_ = 0;             // measures_ index of map
  ComparisonSettings comparison_;
  std::vector<RunFigures> runs_;
};

}  // namespace toolchain

#endif  // EVALUATION_RUN_COMPARISON_H_
