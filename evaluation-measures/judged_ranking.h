// JudgedRanking is one query's ranking with the judgement of each ranked
// document, from which every measure of `evaluate` is computed.
//
// A document is relevant when its grade is at least the relevance level
// (-l, 1 by default); R is the number of relevant documents the judgements
// hold. Graded measures (ndcg, ndcg_cut) take a document's grade as its gain
// whenever it is above 0, whatever the level, and their ideal ranking holds
// every judged document with a grade above 0. Documents without a judgement
// count as not relevant; for bpref and judged_k they are also not judged.
#ifndef EVALUATION_JUDGED_RANKING_H_
#define EVALUATION_JUDGED_RANKING_H_

#include <optional>
#include <string_view>
#include <vector>

#include "evaluation-measures/measure.h"
#include "evaluation-measures/precision_recall.h"
#include "evaluation-measures/query_judgments.h"

namespace toolchain {

class JudgedRanking {
 public:
  // `ranking` holds distinct docnos, best first; nothing is kept of the
  // arguments. `recallRule` says when curve() counts a recall level reached.
  JudgedRanking(const std::vector<std::string_view>& ranking, const QueryJudgments& judgments,
                int relevanceLevel, RecallLevelRule recallRule = RecallLevelRule::kCeil);

  // The value of `measure` for this query: the count for num_ret, num_rel
  // and num_rel_ret, else between 0 and 1. With k a cutoff,
  // counts over the top k are divided by k for P and judged (a ranking
  // shorter than k counts its missing places as not relevant and not
  // judged) and by R for recall and map_cut. Every measure but the counts,
  // ndcg, ndcg_cut and judged is 0 when R is 0; those two are 0 when no judged
  // document has a grade above 0, judged_k is 0 for an empty ranking.
  double value(const Measure& measure) const;

  // The 11-point interpolated precision-recall curve: at each recall level
  // r the highest precision at any rank where at least relevantNeeded(r)
  // relevant documents are found: ceil(r * R) by default, as the textbook
  // defines it; with RecallLevelRule::kTrecEval r * R rounded, as trec_eval
  // 10 counts (9.x truncates r * R + 0.9); the rules differ when r * R is not
  // whole. All 0 when R is 0.
  PrecisionRecallCurve curve() const;

  int relevantCount() const { return relevant_count_; }

 private:
  double averagePrecision(size_t depth) const;
  double dcg(size_t depth) const;
  double idealDcg(size_t depth) const;
  double bpref() const;
  bool relevantAt(size_t index) const;
  // How many of the first `depth` ranks hold a relevant document.
  int relevantInTop(size_t depth) const;

  // The grade of each ranked document, std::nullopt when it is not judged.
  std::vector<std::optional<int>> grades_;
  std::vector<int> ideal_gains_;  // grades above 0, highest first
  int relevance_level_;
  RecallLevelRule recall_rule_;
  int relevant_count_;
  int judged_non_relevant_count_;
};

}  // namespace toolchain

#endif  // EVALUATION_JUDGED_RANKING_H_
