// EvaluationReport scores a run against relevance judgements, query by
// query, and formats the result as tab-separated measure lines.
//
// The evaluated queries are the judged queries that have at least one
// relevant document or at least one run line: a judged query without a
// relevant document that the run holds scores 0 on every measure, and so does
// a query with relevant documents that the run has no line for (as trec_eval
// -c counts it). Queries of the run that are not judged are ignored. The
// summary is the mean of each measure over the evaluated queries.
#ifndef EVALUATION_EVALUATION_REPORT_H_
#define EVALUATION_EVALUATION_REPORT_H_

#include <string>
#include <string_view>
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

  // The same figures in trec_eval's layout: each line the measure name
  // padded with blanks to 22 bytes, a tab, the query id or "all", a tab and
  // the value. When `perQuery`, the lines "map", "Rprec", "P_10" and
  // "ndcg_cut_10" of each query come first; then "runid" (the run's tag),
  // "num_q" and the four measures for "all".
  std::string formatTrec(bool perQuery, std::string_view runTag) const;

 private:
  std::vector<QueryResult> queries_;
};

#endif  // EVALUATION_EVALUATION_REPORT_H_
