// EvaluationReport scores a run against relevance judgements, query by
// query, and formats the result as tab-separated measure lines.
//
// The evaluated queries are those with at least one relevant document in the
// judgements; a run's queries without one are ignored, and an evaluated query
// the run has no line for scores 0 on every measure. The summary is the mean
// of each measure over the evaluated queries.
#ifndef EVALUATION_EVALUATION_REPORT_H_
#define EVALUATION_EVALUATION_REPORT_H_

#include <string>
#include <vector>

#include "evaluation/query_scores.h"
#include "evaluation/trec_qrels.h"
#include "evaluation/trec_run.h"

class EvaluationReport {
 public:
  struct QueryResult {
    std::string queryId;
    QueryScores scores;
  };

  // Scores every evaluated query; the report keeps no reference to its
  // arguments.
  static EvaluationReport compute(const TrecRun& run, const TrecQrels& qrels);

  // The evaluated queries with their scores, in byte order of their ids.
  const std::vector<QueryResult>& queries() const { return queries_; }

  // Each measure averaged over the evaluated queries; all 0 when there are
  // none.
  QueryScores means() const;

  // The report text: when `perQuery`, the lines "map\t<qid>\t<value>",
  // "P_10\t...", "Rprec\t...", "ndcg_cut_10\t..." for each query first; then
  // the same four lines for "all" with the means, and "num_q\tall\t<count>".
  // Values have four decimals.
  std::string format(bool perQuery) const;

 private:
  std::vector<QueryResult> queries_;
};

#endif  // EVALUATION_EVALUATION_REPORT_H_
