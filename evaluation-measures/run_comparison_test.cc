#include "evaluation-measures/run_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evaluation-measures/judged_ranking.h"
#include "evaluation-measures/paired_randomization.h"
#include "evaluation-measures/precision_recall.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// The exact two-sided p over all 2^n sign patterns, for small n.
double exactP(const std::vector<double>& d) {
  double observed = 0.0;
  for (double v : d) observed += v;
  const unsigned patterns = 1u << d.size();
  int reached = 0;
  for (unsigned mask = 0; mask < patterns; ++mask) {
    double sum = 0.0;
    for (size_t i = 0; i < d.size(); ++i) sum += (mask >> i & 1u) ? -d[i] : d[i];
    if (std::fabs(sum) >= std::fabs(observed) - 1e-12) ++reached;
  }
  return static_cast<double>(reached) / patterns;
}

TEST(RandomizationTest, AgreesWithTheExactTestOnSixQueries) {
  struct Case {
    std::vector<double> differences;
    double exact;  // worked out by hand where given, else -1
  };
  const Case cases[] = {
      // Sums are 6 - 2k for k negative signs; |sum| >= 4 for k in {0, 1, 5, 6}:
      // 1 + 6 + 6 + 1 = 14 of 64 patterns.
      {{1, 1, 1, 1, 1, -1}, 14.0 / 64},
      // Only all + and all - reach |2.1|.
      {{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, 2.0 / 64},
      {{0.3, -0.1, 0.25, 0.05, 0.4, -0.2}, -1},
      {{0.01, -0.02, 0.0, 0.5, -0.45, 0.03}, -1},
  };
  for (const Case& c : cases) {
    const double exact = exactP(c.differences);
    if (c.exact >= 0) {
      EXPECT_DOUBLE_EQ(exact, c.exact);
    }
    const double p = pairedRandomizationP(c.differences);
    EXPECT_NEAR(p, exact, 0.01) << c.differences[0];
    // A fixed seed: the same differences give the same p.
    EXPECT_EQ(p, pairedRandomizationP(c.differences));
  }
}

TEST(RandomizationTest, NothingToTestGivesOne) {
  EXPECT_EQ(pairedRandomizationP({}), 1.0);
  EXPECT_EQ(pairedRandomizationP({0.0, 0.0, 0.0}), 1.0);
  // Every pattern of one query reaches the observed |sum|.
  EXPECT_EQ(pairedRandomizationP({0.25}, 1000), 1.0);
}

TEST(PrecisionRecallTest, ElevenPointInterpolation) {
  // R = 4; relevant a at 1, b at 3, c at 6, d never retrieved: precisions 1,
  // 2/3 and 1/2 at recall .25, .5 and .75. Level r takes the best precision
  // at recall >= r: 1 up to .2, 2/3 up to .5, 1/2 up to .7, then 0.
  QueryJudgments judgments;
  for (const char* docno : {"a", "b", "c", "d"}) judgments.add(docno, 1);
  judgments.add("n1", 0);
  const std::vector<std::string_view> ranking = {"a", "n1", "b", "x", "y", "c", "z"};
  const PrecisionRecallCurve expected = {1, 1, 1, 2.0 / 3, 2.0 / 3, 2.0 / 3, 0.5, 0.5, 0, 0, 0};
  const PrecisionRecallCurve curve = JudgedRanking(ranking, judgments, 1).curve();
  for (int i = 0; i < kRecallLevels; ++i) EXPECT_DOUBLE_EQ(curve[i], expected[i]) << i;

  // A later, better precision lifts the earlier levels: R = 2, relevant at 3
  // and 4 (precision 1/3, then 1/2): 1/2 at every level.
  QueryJudgments two;
  two.add("p", 1);
  two.add("q", 2);
  const PrecisionRecallCurve lifted = JudgedRanking({"x", "y", "p", "q"}, two, 1).curve();
  for (double value : lifted) EXPECT_DOUBLE_EQ(value, 0.5);
  EXPECT_EQ(recallLevelName(0), "iprec_at_recall_0.00");
  EXPECT_EQ(recallLevelName(7), "iprec_at_recall_0.70");
  EXPECT_EQ(recallLevelName(10), "iprec_at_recall_1.00");
}

// Two runs on two queries, worked by hand. q1 (relevant a, b): run A ranks
// a, x, b (AP (1 + 2/3) / 2 = 0.8333), run B x, a, b (AP (1/2 + 2/3) / 2 =
// 0.5833). q2 (relevant c): A ranks c (AP 1), B ranks y, c (AP 0.5).
const char kQrels[] = "q1 0 a 1\nq1 0 b 1\nq1 0 x 0\nq2 0 c 1\n";
const char kRunA[] = "q1 Q0 a 1 3 A\nq1 Q0 x 2 2 A\nq1 Q0 b 3 1 A\nq2 Q0 c 1 1 A\n";
const char kRunB[] = "q1 Q0 x 1 3 B\nq1 Q0 a 2 2 B\nq1 Q0 b 3 1 B\nq2 Q0 y 1 2 B\nq2 Q0 c 2 1 B\n";

TEST(EvaluateComparisonTest, RunsSideBySide) {
  ScratchDir dir;
  writeFile(dir.file("qrels"), kQrels);
  writeFile(dir.file("a.run"), kRunA);
  writeFile(dir.file("b.run"), kRunB);
  const RunResult result =
      runIn(dir.path(), programPath("evaluate"), {"a.run", "qrels", "b.run", "-q"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Both differences of AP are negative: of the 4 sign patterns the observed
  // one and its mirror reach |sum| = 0.75, so p is near 1/2. R-precision
  // differs on q2 only (1 against 0), which every pattern reaches: p = 1.
  const std::string expectedStart =
      "run\t1\ta.run\n"
      "run\t2\tb.run\n"
      "test\tpaired randomization test, two-sided, 100000 permutations, seed 14014; * marks p "
      "< 0.05\n"
      "measure\tqid\t1\t2\t2-1\tp(2-1)\n"
      "map\tq1\t0.8333\t0.5833\t-0.2500\n"
      "P_10\tq1\t0.2000\t0.2000\t0.0000\n"
      "Rprec\tq1\t0.5000\t0.5000\t0.0000\n";
  EXPECT_EQ(result.out.substr(0, expectedStart.size()), expectedStart);
  const size_t all = result.out.find("map\tall\t");
  ASSERT_NE(all, std::string::npos);
  EXPECT_EQ(result.out.substr(all, 30), "map\tall\t0.9167\t0.5417\t-0.3750\t");
  const double p = std::stod(result.out.substr(all + 30, 7));
  EXPECT_NEAR(p, 0.5, 0.01);
  EXPECT_NE(result.out.find("Rprec\tall\t0.7500\t0.2500\t-0.5000\t1.00000\n"), std::string::npos);
  EXPECT_TRUE(result.out.ends_with("\nnum_q\tall\t2\t2\n")) << result.out;
  // The same files print the same bytes.
  EXPECT_EQ(runIn(dir.path(), programPath("evaluate"), {"a.run", "qrels", "b.run", "-q"}).out,
            result.out);

  // One run alone keeps the layout of a single evaluation; --pr adds its
  // curve in the same layout.
  const RunResult single = runIn(dir.path(), programPath("evaluate"), {"a.run", "qrels", "--pr"});
  EXPECT_EQ(single.status, 0);
  EXPECT_EQ(single.out.substr(0, 17), "map\tall\t0.9167\nP_");
  EXPECT_NE(single.out.find("num_q\tall\t2\niprec_at_recall_0.00\tall\t1.0000\n"),
            std::string::npos);
  EXPECT_TRUE(single.out.ends_with("\niprec_at_recall_1.00\tall\t0.8333\n")) << single.out;
}

TEST(EvaluateComparisonTest, PlotOptionsNeedTheirRunsAndFiles) {
  ScratchDir dir;
  writeFile(dir.file("qrels"), kQrels);
  writeFile(dir.file("a.run"), kRunA);
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::string usage =
      "Usage: evaluate RUN QRELS [RUN2 ...] [-q] [-m MEASURE ...] [-l LEVEL] "
      "[-c | --only-run-queries] [--trec | --json | --csv] [--pr] [--iprec ceil|trec_eval] "
      "[--test t|randomization] [--correction holm|none] [--plot FILE.svg] "
      "[--plot-queries FILE.svg]\nTry 'evaluate --help'.\n";
  const Case cases[] = {
      {{"a.run", "qrels", "--plot-queries", "q.svg"}, "Error: --plot-queries needs two runs\n"},
      {{"a.run", "qrels", "--plot"}, usage},
      {{"a.run", "qrels", "a.run", "--trec"},
       "Error: --trec prints one run; compare runs without it\n"},
      {{"a.run", "qrels", "--plot", dir.path()},
       "Error: cannot write '" + dir.path() + "'\nevaluate: cannot write '" + dir.path() +
           "': Is a directory\n"},
  };
  for (const Case& c : cases) {
    const RunResult result = runIn(dir.path(), programPath("evaluate"), c.arguments);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(QueryDifferencePlotTest, TooltipsKeepTheSignOfSmallDifferences) {
  const std::string svg = queryDifferencePlot(
      {{"q1", -3.5e-5}, {"q2", 0.25}, {"q3", 2e-6}, {"q4", -0.125}, {"q5", 0.0}}, "a", "b");
  for (const char* title : {"<title>q1: -3.5e-05</title>", "<title>q2: +0.2500</title>",
                            "<title>q3: +2.0e-06</title>", "<title>q4: -0.1250</title>"}) {
    EXPECT_NE(svg.find(title), std::string::npos) << title;
  }
  // No bar for a tie.
  EXPECT_EQ(svg.find("<title>q5"), std::string::npos);
}

}  // namespace

}  // namespace toolchain
