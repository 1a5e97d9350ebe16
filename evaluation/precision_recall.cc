#include "evaluation/precision_recall.h"

#include <algorithm>

double recallLevel(int index) { return static_cast<double>(index) / 10.0; }

std::string recallLevelName(int index) {
  std::string name = "iprec_at_recall_";
  name += index == 10 ? "1.00" : "0." + std::to_string(index) + "0";
  return name;
}

PrecisionRecallCurve interpolatedPrecision(const std::vector<std::string_view>& ranking,
                                           const QueryJudgments& judgments) {
  PrecisionRecallCurve curve{};
  const int relevantCount = judgments.relevantCount();
  if (relevantCount == 0) return curve;
  // The precision at each relevant document's rank, in rank order; recall
  // rises only there, so those ranks bound the curve.
  std::vector<double> precisions;
  int relevantSoFar = 0;
  int rank = 0;
  for (std::string_view docno : ranking) {
    ++rank;
    if (judgments.relevance(docno).value_or(0) <= 0) continue;
    ++relevantSoFar;
    precisions.push_back(static_cast<double>(relevantSoFar) / rank);
  }
  // Level i is reached once ceil(i * R / 10) relevant documents are found,
  // counted in integers so no level is missed by rounding.
  double best = 0.0;
  int found = static_cast<int>(precisions.size());
  for (int level = kRecallLevels - 1; level >= 0; --level) {
    const int needed = (level * relevantCount + 9) / 10;
    // The best precision at any rank with at least `needed` relevant found.
    while (found > 0 && found >= std::max(needed, 1)) {
      best = std::max(best, precisions[static_cast<size_t>(found - 1)]);
      --found;
    }
    curve[static_cast<size_t>(level)] = best;
  }
  return curve;
}
