#include "evaluation-measures/judged_ranking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evaluation-measures/measure.h"
#include "evaluation-measures/measure_selection.h"
#include "evaluation-measures/precision_recall.h"

namespace toolchain {

namespace {

using F = MeasureFamily;

// Rankings and judgements whose measures were worked out by hand.
//
// "graded": a 2, b 0, c 1, d 3, e -1, f 1 (never retrieved); ranking a, x,
// b, c, y, d (x and y unjudged). At level 1 R = 4 (a, c, d, f) and the
// judged non-relevant are b and e (N = 2); relevant at ranks 1, 4 and 6.
//   map        (1/1 + 2/4 + 3/6) / 4 = 0.5
//   bpref      bound min(R, N) = 2: a 1, c and d each 1 - 1/2 (b above):
//              (1 + .5 + .5) / 4 = 0.5
//   ndcg       DCG 2 + 1/log2(5) + 3/log2(7); ideal 3, 2, 1, 1:
//              3 + 2/log2(3) + 1/2 + 1/log2(5)
//   iprec      precisions 1, 1/2, 1/2 at 1, 2 and 3 found; level r needs
//              ceil(4r) found: 1 up to 0.2, 1/2 from 0.3 (ceil(1.2) = 2;
//              rounding 1.2 would give 1) to 0.7, 0 from 0.8.
// At level 2 R = 2 (a, d), N = 4 (b, c, e, f); relevant at ranks 1 and 6:
//   map (1 + 2/6) / 2, bpref (1 + (1 - 2/2)) / 2 = 0.5 (b and c above d).
// At level 3 R = 1 (d at rank 6): recip_rank 1/6, nothing in the top 5.
struct Query {
  std::vector<std::string_view> ranking;
  std::vector<std::pair<const char*, int>> judgments;
};

const Query kGraded = {{"a", "x", "b", "c", "y", "d"},
                       {{"a", 2}, {"b", 0}, {"c", 1}, {"d", 3}, {"e", -1}, {"f", 1}}};
// Nothing retrieved.
const Query kEmpty = {{}, {{"a", 1}, {"b", 2}}};
// Judged, nothing relevant.
const Query kNoRelevant = {{"b", "z"}, {{"b", 0}, {"c", -1}}};
// One relevant document, first; cutoffs beyond R and beyond the ranking.
const Query kOne = {{"r", "n"}, {{"r", 1}, {"n", 0}}};
// Relevant documents but none judged non-relevant: bpref counts each
// retrieved relevant as 1. R = 2, one retrieved at rank 2.
const Query kNoNonRelevant = {{"u", "r"}, {{"r", 1}, {"s", 1}}};

const double kGradedDcg = 2 + 1 / std::log2(5.0) + 3 / std::log2(7.0);
const double kGradedIdeal = 3 + 2 / std::log2(3.0) + 0.5 + 1 / std::log2(5.0);

struct Case {
  const Query* query;
  int level;
  Measure measure;
  double expected;
};

const Case kCases[] = {
    {&kGraded, 1, {F::kNumRet, 0}, 6},
    {&kGraded, 1, {F::kNumRel, 0}, 4},
    {&kGraded, 1, {F::kNumRelRet, 0}, 3},
    {&kGraded, 2, {F::kNumRel, 0}, 2},
    {&kGraded, 2, {F::kNumRelRet, 0}, 2},
    {&kEmpty, 1, {F::kNumRet, 0}, 0},
    {&kEmpty, 1, {F::kNumRel, 0}, 2},
    {&kNoRelevant, 1, {F::kNumRet, 0}, 2},
    {&kNoRelevant, 1, {F::kNumRelRet, 0}, 0},
    {&kGraded, 1, {F::kMap, 0}, 0.5},
    {&kGraded, 1, {F::kPrecision, 5}, 2.0 / 5},
    {&kGraded, 1, {F::kPrecision, 10}, 3.0 / 10},  // beyond the ranking's 6
    {&kGraded, 1, {F::kRecall, 5}, 2.0 / 4},
    {&kGraded, 1, {F::kRecall, 10}, 3.0 / 4},
    {&kGraded, 1, {F::kRprec, 0}, 2.0 / 4},  // top 4: a, x, b, c
    {&kGraded, 1, {F::kRecipRank, 0}, 1.0},
    {&kGraded, 1, {F::kRecipRank, 1}, 1.0},
    {&kGraded, 1, {F::kSuccess, 1}, 1.0},
    {&kGraded, 1, {F::kMapCut, 2}, 1.0 / 4},
    {&kGraded, 1, {F::kMapCut, 4}, (1 + 2.0 / 4) / 4},
    {&kGraded, 1, {F::kMapCut, 100}, 0.5},
    {&kGraded, 1, {F::kBpref, 0}, 0.5},
    {&kGraded, 1, {F::kJudged, 2}, 1.0 / 2},
    {&kGraded, 1, {F::kJudged, 5}, 3.0 / 5},    // a, b, c
    {&kGraded, 1, {F::kJudged, 10}, 4.0 / 10},  // and d; the empty places count
    {&kGraded, 1, {F::kNdcg, 0}, kGradedDcg / kGradedIdeal},
    {&kGraded, 1, {F::kNdcgCut, 3}, 2 / (3 + 2 / std::log2(3.0) + 0.5)},
    {&kGraded, 1, {F::kNdcgCut, 1}, 2.0 / 3},
    {&kGraded, 1, {F::kIprecAtRecall, 0}, 1.0},
    {&kGraded, 1, {F::kIprecAtRecall, 2}, 1.0},
    {&kGraded, 1, {F::kIprecAtRecall, 3}, 0.5},
    {&kGraded, 1, {F::kIprecAtRecall, 7}, 0.5},
    {&kGraded, 1, {F::kIprecAtRecall, 8}, 0.0},
    {&kGraded, 2, {F::kMap, 0}, (1 + 2.0 / 6) / 2},
    {&kGraded, 2, {F::kPrecision, 5}, 1.0 / 5},
    {&kGraded, 2, {F::kRprec, 0}, 1.0 / 2},
    {&kGraded, 2, {F::kBpref, 0}, 0.5},
    {&kGraded, 2, {F::kRecall, 5}, 1.0 / 2},
    // The grades stay the gains whatever the level.
    {&kGraded, 2, {F::kNdcg, 0}, kGradedDcg / kGradedIdeal},
    {&kGraded, 3, {F::kRecipRank, 0}, 1.0 / 6},
    {&kGraded, 3, {F::kRecipRank, 5}, 0.0},
    {&kGraded, 3, {F::kSuccess, 5}, 0.0},
    {&kGraded, 3, {F::kSuccess, 10}, 1.0},
    {&kGraded, 3, {F::kPrecision, 10}, 1.0 / 10},
    // Nothing retrieved: every measure 0.
    {&kEmpty, 1, {F::kMap, 0}, 0.0},
    {&kEmpty, 1, {F::kBpref, 0}, 0.0},
    {&kEmpty, 1, {F::kNdcg, 0}, 0.0},
    {&kEmpty, 1, {F::kJudged, 10}, 0.0},
    {&kEmpty, 1, {F::kRecipRank, 0}, 0.0},
    {&kEmpty, 1, {F::kIprecAtRecall, 0}, 0.0},
    // Nothing relevant: 0, but judged_k still counts the judged.
    {&kNoRelevant, 1, {F::kMap, 0}, 0.0},
    {&kNoRelevant, 1, {F::kBpref, 0}, 0.0},
    {&kNoRelevant, 1, {F::kNdcgCut, 10}, 0.0},
    {&kNoRelevant, 1, {F::kPrecision, 1}, 0.0},
    {&kNoRelevant, 1, {F::kJudged, 2}, 0.5},
    // k larger than R (R = 1) and than the ranking (2).
    {&kOne, 1, {F::kPrecision, 5}, 1.0 / 5},
    {&kOne, 1, {F::kRecall, 5}, 1.0},
    {&kOne, 1, {F::kMapCut, 5}, 1.0},
    {&kOne, 1, {F::kNdcgCut, 5}, 1.0},
    {&kOne, 1, {F::kRprec, 0}, 1.0},
    {&kOne, 1, {F::kSuccess, 1000}, 1.0},
    {&kOne, 1, {F::kBpref, 0}, 1.0},
    {&kOne, 1, {F::kIprecAtRecall, 10}, 1.0},
    {&kNoNonRelevant, 1, {F::kBpref, 0}, 0.5},
    {&kNoNonRelevant, 1, {F::kRecipRank, 0}, 0.5},
    {&kNoNonRelevant, 1, {F::kMap, 0}, (1.0 / 2) / 2},
};

TEST(JudgedRankingTest, MeasuresAgreeWithHandWorkedValues) {
  for (const Case& c : kCases) {
    QueryJudgments judgments;
    for (const auto& [docno, grade] : c.query->judgments) judgments.add(docno, grade);
    const JudgedRanking ranking(c.query->ranking, judgments, c.level);
    EXPECT_NEAR(ranking.value(c.measure), c.expected, 1e-12)
        << measureName(c.measure) << " at level " << c.level << " on ranking of "
        << c.query->ranking.size();
  }
}

// Whole curves under both rules of when a recall level is reached; level i
// needs ceil(i * R / 10) relevant found, or i * R / 10 rounded (halves up) as
// trec_eval 10 counts. Needing 0 is needing 1: precision is 0 before the
// first relevant document.
//   "graded" at level 1: R = 4, precisions 1, 1/2, 1/2 at 1, 2, 3 found.
//     ceil    0 1 1 2 2 2 3 3 4 4 4  ->  1 1 1 .5 .5 .5 .5 .5 0 0 0
//     rounded 0 0 1 1 2 2 2 3 3 4 4  ->  1 1 1 1 .5 .5 .5 .5 .5 0 0
//   "three": x a b y z c, R = 3: precisions 1/2, 2/3, 1/2 at 1, 2, 3 found,
//   so 1 or 2 found reach 2/3 (at rank 3), 3 found 1/2.
//     ceil    0 1 1 1 2 2 2 3 3 3 3  ->  2/3 for levels 0 to 0.6, 1/2 after
//     rounded 0 0 1 1 1 2 2 2 2 3 3  ->  2/3 for levels 0 to 0.8, 1/2 after
//   "five": relevant at ranks 1, 2, 5, 7, 10 of 10, R = 5: precisions 1, 1,
//   3/5, 4/7, 1/2; r * R = 0.5, 1.5, 2.5, 3.5, 4.5 at the odd levels round
//   up, as ceil does (rounding halves to even would take 2 at level 0.5).
//     both    0 1 1 2 2 3 3 4 4 5 5  ->  1 1 1 1 1 .6 .6 4/7 4/7 .5 .5
TEST(JudgedRankingTest, InterpolatedPrecisionUnderBothRecallRules) {
  const Query kThree = {{"x", "a", "b", "y", "z", "c"},
                        {{"a", 1}, {"b", 1}, {"c", 1}, {"x", 0}, {"y", 0}}};
  const Query kFive = {{"r1", "r2", "n1", "n2", "r3", "n3", "r4", "n4", "n5", "r5"},
                       {{"r1", 1}, {"r2", 1}, {"r3", 1}, {"r4", 1}, {"r5", 1}}};
  const double h = 0.5;
  const double t = 2.0 / 3;
  const double s = 4.0 / 7;
  struct CurveCase {
    const Query* query;
    RecallLevelRule rule;
    PrecisionRecallCurve expected;
  };
  const CurveCase cases[] = {
      {&kGraded, RecallLevelRule::kCeil, {1, 1, 1, h, h, h, h, h, 0, 0, 0}},
      {&kGraded, RecallLevelRule::kTrecEval, {1, 1, 1, 1, h, h, h, h, h, 0, 0}},
      {&kThree, RecallLevelRule::kCeil, {t, t, t, t, t, t, t, h, h, h, h}},
      {&kThree, RecallLevelRule::kTrecEval, {t, t, t, t, t, t, t, t, t, h, h}},
      {&kFive, RecallLevelRule::kCeil, {1, 1, 1, 1, 1, 0.6, 0.6, s, s, h, h}},
      {&kFive, RecallLevelRule::kTrecEval, {1, 1, 1, 1, 1, 0.6, 0.6, s, s, h, h}},
      {&kEmpty, RecallLevelRule::kTrecEval, {}},
      {&kNoRelevant, RecallLevelRule::kTrecEval, {}},
  };
  for (const CurveCase& c : cases) {
    QueryJudgments judgments;
    for (const auto& [docno, grade] : c.query->judgments) judgments.add(docno, grade);
    const JudgedRanking ranking(c.query->ranking, judgments, 1, c.rule);
    const PrecisionRecallCurve curve = ranking.curve();
    for (int level = 0; level < kRecallLevels; ++level) {
      EXPECT_NEAR(curve[static_cast<size_t>(level)], c.expected[static_cast<size_t>(level)], 1e-12)
          << "level " << level << ", R " << ranking.relevantCount() << ", rule "
          << static_cast<int>(c.rule);
      // The measure reads the same curve.
      EXPECT_EQ(ranking.value({F::kIprecAtRecall, level}), curve[static_cast<size_t>(level)]);
    }
  }
}

TEST(JudgedRankingTest, RelevantNeededCountsInWholeNumbers) {
  // r * R with no floating-point product: level 0.3 of R = 10 needs 3 under
  // both rules ((0.1 * 3) * 10 is 3.0000000000000004 in doubles, whose
  // ceiling is 4).
  EXPECT_EQ(relevantNeeded(3, 10, RecallLevelRule::kCeil), 3);
  EXPECT_EQ(relevantNeeded(3, 10, RecallLevelRule::kTrecEval), 3);
  EXPECT_EQ(relevantNeeded(3, 4, RecallLevelRule::kCeil), 2);      // 1.2
  EXPECT_EQ(relevantNeeded(3, 4, RecallLevelRule::kTrecEval), 1);  // 1.2
  EXPECT_EQ(relevantNeeded(5, 5, RecallLevelRule::kTrecEval), 3);  // 2.5, halves up
  EXPECT_EQ(relevantNeeded(10, 2000000000, RecallLevelRule::kCeil), 2000000000);
  EXPECT_EQ(relevantNeeded(0, 7, RecallLevelRule::kTrecEval), 0);
}

TEST(JudgedRankingTest, CutOffMeasuresStopAtTheirCutoff) {
  // Twelve relevant documents ranked first, best gains first, then one that
  // is not: every measure at 10 is 1, so the ideal gain is cut at 10 as the
  // ranking's is, and R-precision looks past rank 10.
  QueryJudgments judgments;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back("d" + std::to_string(i));
    judgments.add(names.back(), 1 + i % 3);
  }
  std::vector<std::string_view> ranking;
  for (int gain = 3; gain >= 1; --gain) {
    for (int i = 0; i < 12; ++i) {
      if (1 + i % 3 == gain) ranking.push_back(names[static_cast<size_t>(i)]);
    }
  }
  ranking.emplace_back("unjudged");
  const JudgedRanking judged(ranking, judgments, 1);
  for (const Measure& measure : MeasureSelection::defaults()) {
    EXPECT_DOUBLE_EQ(judged.value(measure), 1.0) << measureName(measure);
  }
  EXPECT_DOUBLE_EQ(judged.value({F::kPrecision, 13}), 12.0 / 13);
  EXPECT_DOUBLE_EQ(judged.value({F::kRecall, 10}), 10.0 / 12);
  EXPECT_DOUBLE_EQ(judged.value({F::kNdcg, 0}), 1.0);
}

}  // namespace

}  // namespace toolchain
