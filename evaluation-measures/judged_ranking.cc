/*
 * Computes the measures of one query from the grades of its ranked documents. The constructor
 * looks up each grade once and takes the totals from the judgements; after that the object does
 * not change and the methods only read it. value() chooses the formula for a measure and is where
 * a query without relevant documents is caught, so the private helpers that divide by the relevant
 * count rely on being called from there. curve() can be called directly and makes that check
 * itself.
 */
#include "evaluation-measures/judged_ranking.h"

#include <algorithm>
#include <cmath>

namespace toolchain {

// The last initializer reads relevant_count_, so that member has to stay declared ahead of
// judged_non_relevant_count_ in the class.
JudgedRanking::JudgedRanking(const std::vector<std::string_view>& ranking,
                             const QueryJudgments& judgments, int relevanceLevel,
                             RecallLevelRule recallRule)
    : ideal_gains_(judgments.idealGains()),
      relevance_level_(relevanceLevel),
      recall_rule_(recallRule),
      relevant_count_(relevanceLevel == 1 ? judgments.relevantCount()
                                          : judgments.countAtLeast(relevanceLevel)),
      judged_non_relevant_count_(judgments.judgedCount() - relevant_count_) {
  grades_.reserve(ranking.size());
  for (std::string_view docno : ranking) grades_.push_back(judgments.relevance(docno));
}

bool JudgedRanking::relevantAt(size_t index) const {
  return grades_[index] && *grades_[index] >= relevance_level_;
}

int JudgedRanking::relevantInTop(size_t depth) const {
  int count = 0;
  const size_t end = std::min(depth, grades_.size());
  for (size_t i = 0; i < end; ++i) count += relevantAt(i) ? 1 : 0;
  return count;
}

double JudgedRanking::averagePrecision(size_t depth) const {
  double precisionSum = 0.0;
  int relevantSoFar = 0;
  const size_t end = std::min(depth, grades_.size());
  for (size_t i = 0; i < end; ++i) {
    if (!relevantAt(i)) continue;
    ++relevantSoFar;
    precisionSum += static_cast<double>(relevantSoFar) / static_cast<double>(i + 1);
  }
  // Relevant documents that were not retrieved add nothing to the sum but still count in the
  // divisor. Relevant at ranks 3, 4 and 6 with R = 3 gives (1/3 + 2/4 + 3/6) / 3 = 0.444.
  return precisionSum / relevant_count_;
}

double JudgedRanking::dcg(size_t depth) const {
  double sum = 0.0;
  const size_t end = std::min(depth, grades_.size());
  for (size_t i = 0; i < end; ++i) {
    const int gain = grades_[i].value_or(0);
    // Index 0 is rank 1, whose discount is log2(2) = 1. Unjudged documents were given gain 0
    // above, and negative grades are skipped so that they cannot lower the sum.
    if (gain > 0) sum += gain / std::log2(static_cast<double>(i) + 2.0);
  }
  return sum;
}

double JudgedRanking::idealDcg(size_t depth) const {
  double sum = 0.0;
  const size_t end = std::min(depth, ideal_gains_.size());
  for (size_t i = 0; i < end; ++i) sum += ideal_gains_[i] / std::log2(static_cast<double>(i) + 2.0);
  return sum;
}

double JudgedRanking::bpref() const {
  // Each relevant document retrieved scores 1 less the share of judged
  // non-relevant documents above it, counting at most R of them and taking
  // the share of min(R, N), N the judged non-relevant documents.
  const int bound = std::min(relevant_count_, judged_non_relevant_count_);
  double sum = 0.0;
  int nonRelevantAbove = 0;
  for (const std::optional<int>& grade : grades_) {
    if (!grade) continue;
    if (*grade < relevance_level_) {
      ++nonRelevantAbove;
      continue;
    }
    // value() calls this with R above 0, so a bound of 0 means there are no judged non-relevant
    // documents and nothing to subtract. With R = 2, N = 3 and one non-relevant document above,
    // the term is 1 - 1/2 = 0.5.
    sum += bound == 0
               ? 1.0
               : 1.0 - static_cast<double>(std::min(nonRelevantAbove, relevant_count_)) / bound;
  }
  return sum / relevant_count_;
}

double JudgedRanking::value(const Measure& measure) const {
  const size_t k = static_cast<size_t>(measure.cutoff);
  switch (measure.family) {
    case MeasureFamily::kNumRet:
      return static_cast<double>(grades_.size());
    case MeasureFamily::kNumRel:
      return relevant_count_;
    case MeasureFamily::kNumRelRet:
      return relevantInTop(grades_.size());
    case MeasureFamily::kNdcg:
    case MeasureFamily::kNdcgCut: {
      const size_t depth = measure.family == MeasureFamily::kNdcg ? grades_.size() : k;
      const double ideal =
          idealDcg(measure.family == MeasureFamily::kNdcg ? ideal_gains_.size() : k);
      return ideal > 0.0 ? dcg(depth) / ideal : 0.0;
    }
    case MeasureFamily::kJudged: {
      if (grades_.empty()) return 0.0;
      const size_t end = std::min(k, grades_.size());
      int judged = 0;
      for (size_t i = 0; i < end; ++i) judged += grades_[i] ? 1 : 0;
      return static_cast<double>(judged) / static_cast<double>(k);
    }
    default:
      break;
  }
  // The families handled above do not divide by R and may be nonzero without relevant documents;
  // those below divide by R or can only be 0.
  if (relevant_count_ == 0) return 0.0;
  switch (measure.family) {
    case MeasureFamily::kMap:
      return averagePrecision(grades_.size());
    case MeasureFamily::kMapCut:
      return averagePrecision(k);
    case MeasureFamily::kRprec:
      return static_cast<double>(relevantInTop(static_cast<size_t>(relevant_count_))) /
             relevant_count_;
    case MeasureFamily::kBpref:
      return bpref();
    case MeasureFamily::kRecipRank: {
      // A cutoff of 0 means the whole ranking is searched.
      const size_t end = measure.cutoff > 0 ? std::min(k, grades_.size()) : grades_.size();
      for (size_t i = 0; i < end; ++i) {
        if (relevantAt(i)) return 1.0 / static_cast<double>(i + 1);
      }
      return 0.0;
    }
    case MeasureFamily::kIprecAtRecall:
      return curve()[static_cast<size_t>(measure.cutoff)];
    case MeasureFamily::kPrecision:
      return static_cast<double>(relevantInTop(k)) / static_cast<double>(k);
    case MeasureFamily::kRecall:
      return static_cast<double>(relevantInTop(k)) / relevant_count_;
    case MeasureFamily::kSuccess:
      return relevantInTop(k) > 0 ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}

PrecisionRecallCurve JudgedRanking::curve() const {
  PrecisionRecallCurve curve{};
  if (relevant_count_ == 0) return curve;
  // The precision at each relevant document's rank, in rank order; recall
  // rises only there, so those ranks bound the curve.
  std::vector<double> precisions;
  int relevantSoFar = 0;
  for (size_t i = 0; i < grades_.size(); ++i) {
    if (!relevantAt(i)) continue;
    ++relevantSoFar;
    precisions.push_back(static_cast<double>(relevantSoFar) / static_cast<double>(i + 1));
  }
  // Level i is reached once relevantNeeded(i) relevant documents are found;
  // needing none is needing the first, where precision first rises above 0.
  double best = 0.0;
  int found = static_cast<int>(precisions.size());
  // Going from the highest level down, the number needed never rises, so each precision is looked
  // at once and `best` carries over to lower levels. With R = 4 and relevant documents at ranks 1
  // and 3, the precisions are 1 and 2/3. Under the ceiling rule, levels 0.6 and up need 3 or more
  // and stay 0, 0.3 to 0.5 need 2 and get 2/3, and the rest get 1.
  for (int level = kRecallLevels - 1; level >= 0; --level) {
    const int needed = relevantNeeded(level, relevant_count_, recall_rule_);
    // The best precision at any rank with at least `needed` relevant found.
    while (found > 0 && found >= std::max(needed, 1)) {
      best = std::max(best, precisions[static_cast<size_t>(found - 1)]);
      --found;
    }
    curve[static_cast<size_t>(level)] = best;
  }
  return curve;
}

}  // namespace toolchain
