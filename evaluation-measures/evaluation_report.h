// EvaluationReport scores a run against relevance judgements, query by
// query, and formats the result as tab-separated measure lines.
//
// The evaluated queries are, by default, every query the judgements hold: a
// judged query the run has no line for scores 0 on every measure, and so
// does one without a relevant document (as trec_eval -c counts them). With
// EvaluationSettings::countMissingQueries false they are the judged queries
// the run has a line for. Queries of the run that are not judged are
// ignored. The summary is the mean of each measure over the evaluated
// queries.
#ifndef EVALUATION_EVALUATION_REPORT_H_
#define EVALUATION_EVALUATION_REPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "evaluation-measures/evaluation_settings.h"
#include "evaluation-measures/measure.h"
#include "evaluation-measures/trec_qrels.h"
#include "evaluation-measures/trec_run.h"

namespace toolchain {

class EvaluationReport {
 public:
  struct QueryResult {
    std::string queryId;
    std::vector<double> values;  // one per measure, in measures() order
  };

  // Scores every evaluated query on every measure of `settings`; the report
  // keeps no reference to its arguments.
  static EvaluationReport compute(const TrecRun& run, const TrecQrels& qrels,
                                  const EvaluationSettings& settings = {});

  // The measures, in the order of the settings.
  const std::vector<Measure>& measures() const { return measures_; }

  // The evaluated queries with their values, in byte order of their ids.
  const std::vector<QueryResult>& queries() const { return queries_; }

  // Each measure averaged over the evaluated queries (the counts summed), in
  // measures() order; all 0 when there are none.
  std::vector<double> means() const;

  // The report text: when `perQuery`, the lines "<measure>\t<qid>\t<value>"
  // of each query first (for the default measures "map", "P_10", "Rprec",
  // "ndcg_cut_10"), in measures() order; then the same lines for "all" with
  // the means, and "num_q\tall\t<count>". Values have four decimals, counts
  // none.
  std::string format(bool perQuery) const;

  // The same figures in trec_eval's layout: each line the measure name
  // padded with blanks to 22 bytes, a tab, the query id or "all", a tab and
  // the value, the measures in trec_eval's order (trecOrderBefore). When
  // `perQuery`, the lines of each query come first; then "runid" (the run's
  // tag), "num_q" and the measures for "all".
  std::string formatTrec(bool perQuery, std::string_view runTag) const;

 private:
  std::vector<Measure> measures_;
  std::vector<QueryResult> queries_;
};

}  // namespace toolchain

#endif  // EVALUATION_EVALUATION_REPORT_H_
