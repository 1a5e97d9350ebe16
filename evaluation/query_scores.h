// QueryScores holds the four effectiveness measures of one query's ranking,
// and scoreQuery computes them from the ranking and the query's judgements.
// All measures lie between 0 and 1 and are computed in double precision.
#ifndef EVALUATION_QUERY_SCORES_H_
#define EVALUATION_QUERY_SCORES_H_

#include <string_view>
#include <vector>

#include "evaluation/query_judgments.h"

// The rank up to which the cut-off measures (P@10, nDCG@10) look.
inline constexpr int kRankCutoff = 10;

struct QueryScores {
  // Sum over the relevant documents retrieved of the precision at their rank,
  // divided by the number of relevant documents.
  double averagePrecision = 0.0;
  // Relevant documents among the first 10, divided by 10.
  double precisionAt10 = 0.0;
  // Relevant documents among the first R, divided by R, where R is the number
  // of relevant documents.
  double rPrecision = 0.0;
  // Discounted cumulative gain of the first 10 (gain = relevance value,
  // discount log2(rank + 1)) divided by that of the ideal ranking.
  double ndcgAt10 = 0.0;
};

// Scores `ranking` (distinct docnos, best first) against `judgments`.
// Documents without a judgement count as not relevant. A query without
// relevant documents scores 0 on every measure.
QueryScores scoreQuery(const std::vector<std::string_view>& ranking,
                       const QueryJudgments& judgments);

#endif  // EVALUATION_QUERY_SCORES_H_
