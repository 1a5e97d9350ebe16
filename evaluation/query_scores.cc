/*
 * Walks one ranking once, gathering the sums behind four measures, then divides them by the
 * relevant count, the cutoff or the ideal ranking's gain.
 */
#include "evaluation/query_scores.h"

#include <algorithm>
#include <cmath>

QueryScores scoreQuery(const std::vector<std::string_view>& ranking,
                       const QueryJudgments& judgments) {
  QueryScores scores;
  const int relevantCount = judgments.relevantCount();
  // Leaves the zero scores in place and keeps the divisions below from dividing by zero.
  if (relevantCount == 0) return scores;

  double precisionSum = 0.0;
  double dcg = 0.0;
  int relevantSoFar = 0;
  int relevantInTop10 = 0;
  int relevantInTopR = 0;
  int rank = 0;
  for (std::string_view docno : ranking) {
    ++rank;
    int gain = judgments.relevance(docno).value_or(0);
    if (gain <= 0) continue;
    ++relevantSoFar;
    // With two relevant documents, at ranks 1 and 3, average precision is (1/1 + 2/3) / 2 = 0.833
    // and R-precision is 1/2.
    precisionSum += static_cast<double>(relevantSoFar) / rank;
    if (rank <= kRankCutoff) {
      ++relevantInTop10;
      dcg += gain / std::log2(rank + 1.0);
    }
    if (rank <= relevantCount) ++relevantInTopR;
  }

  double idealDcg = 0.0;
  std::vector<int> idealGains = judgments.idealGains();
  int idealDepth = std::min(static_cast<int>(idealGains.size()), kRankCutoff);
  // Index i is rank i + 1, hence the 2.
  for (int i = 0; i < idealDepth; ++i) idealDcg += idealGains[i] / std::log2(i + 2.0);

  scores.averagePrecision = precisionSum / relevantCount;
  scores.precisionAt10 = static_cast<double>(relevantInTop10) / kRankCutoff;
  scores.rPrecision = static_cast<double>(relevantInTopR) / relevantCount;
  scores.ndcgAt10 = dcg / idealDcg;
  return scores;
}
