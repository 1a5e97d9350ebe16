// Fusion against tables worked out by hand: reciprocal rank fusion and
// CombSUM/CombMNZ over three small runs, ties, a query only one run holds,
// the depth, normalisation at the ends of the double range, and the printed
// scores.
#include "fusion/run_fusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/number_format.h"

namespace toolchain {

namespace {

// Query q1 in three runs, q2 in B alone, q3 in C alone. Rankings by score
// (equal scores by docno in decreasing byte order):
//   A q1: d1 (3), d2 (2), d3 (1)          normalised 1, 0.5, 0
//   B q1: d3 (10), d4 (6), d1 (2)         normalised 1, 0.5, 0
//   C q1: d5 (7), d2 (7)                  all equal: 1, 1
//   B q2: e2 (4), e1 (4)                  all equal: 1, 1
//   C q3: f1 (-1)                         alone: 1
std::vector<FusionRun> threeRuns() {
  return {
      FusionRun::parse("q1 Q0 d1 1 3 a\nq1 Q0 d2 2 2 a\nq1 Q0 d3 3 1 a\n", "A"),
      FusionRun::parse(
          "q1 Q0 d3 1 10 b\nq1 Q0 d4 2 6 b\nq1 Q0 d1 3 2 b\nq2 Q0 e1 1 4 b\nq2 Q0 e2 2 4 b\n", "B"),
      FusionRun::parse("q3 Q0 f1 1 -1 c\nq1 Q0 d2 1 7 c\nq1 Q0 d5 2 7 c\n", "C"),
  };
}

// The fused run as "qid docno score" lines, the score with 17 digits.
std::vector<std::string> lines(const FusionRun& run) {
  std::vector<std::string> out;
  for (const FusionRun::Query& query : run.queries()) {
    for (const FusionRun::Line& line : query.lines) {
      std::string text = query.id + " " + line.docno + " ";
      appendGeneral(text, line.score, 17);
      out.push_back(text);
    }
  }
  return out;
}

std::string exact(double value) {
  std::string text;
  appendGeneral(text, value, 17);
  return text;
}

TEST(RunFusionTest, ReciprocalRankFusionEqualsTheTable) {
  // k = 60. q1: d1 1/61 (A) + 1/63 (B) = 124/3843 = 0.0322665; d3 1/63 (A) +
  // 1/61 (B), the same sum, so d3 comes before d1; d2 1/62 (A) + 1/62 (C) =
  // 1/31 = 0.0322581; d5 1/61 (C) = 0.0163934; d4 1/62 (B) = 0.0161290.
  // q2 (B alone): e2 1/61, e1 1/62. q3 (C alone): f1 1/61. The queries in
  // the order they first appear: A's q1, B's q2, C's q3.
  FusionSettings settings;
  const FusionRun fused = fuseRuns(threeRuns(), settings);
  const double d1 = 1.0 / 61 + 1.0 / 63;
  EXPECT_EQ(lines(fused), (std::vector<std::string>{
                              "q1 d3 " + exact(d1),
                              "q1 d1 " + exact(d1),
                              "q1 d2 " + exact(1.0 / 62 + 1.0 / 62),
                              "q1 d5 " + exact(1.0 / 61),
                              "q1 d4 " + exact(1.0 / 62),
                              "q2 e2 " + exact(1.0 / 61),
                              "q2 e1 " + exact(1.0 / 62),
                              "q3 f1 " + exact(1.0 / 61),
                          }));
  EXPECT_EQ(fused.tag(), "");
  EXPECT_EQ(formatTrecRun(fused, "rrf"),
            "q1 Q0 d3 1 0.0322665 rrf\n"
            "q1 Q0 d1 2 0.0322665 rrf\n"
            "q1 Q0 d2 3 0.0322581 rrf\n"
            "q1 Q0 d5 4 0.0163934 rrf\n"
            "q1 Q0 d4 5 0.016129 rrf\n"
            "q2 Q0 e2 1 0.0163934 rrf\n"
            "q2 Q0 e1 2 0.016129 rrf\n"
            "q3 Q0 f1 1 0.0163934 rrf\n");

  // k = 0: 1 / rank. q1: d1 1 + 1/3, d3 1/3 + 1, d2 1/2 + 1/2, d5 1, d4 1/2.
  settings.rrfK = 0;
  EXPECT_EQ(formatTrecRun(fuseRuns(threeRuns(), settings), "k0"),
            "q1 Q0 d3 1 1.33333 k0\n"
            "q1 Q0 d1 2 1.33333 k0\n"
            "q1 Q0 d5 3 1 k0\n"
            "q1 Q0 d2 4 1 k0\n"
            "q1 Q0 d4 5 0.5 k0\n"
            "q2 Q0 e2 1 1 k0\n"
            "q2 Q0 e1 2 0.5 k0\n"
            "q3 Q0 f1 1 1 k0\n");
}

TEST(RunFusionTest, CombSumAndCombMnzEqualTheTable) {
  // CombSUM q1: d1 1 + 0 = 1, d2 0.5 + 1 = 1.5, d3 0 + 1 = 1, d4 0.5, d5 1:
  // d2, then d5, d3, d1 (1, docno decreasing), d4. CombMNZ multiplies by the
  // runs that hold it: d1 2, d2 3, d3 2, d4 0.5, d5 1.
  struct Case {
    FusionMethod method;
    const char* expected;
  };
  const Case cases[] = {
      {FusionMethod::kCombSum,
       "q1 Q0 d2 1 1.5 t\nq1 Q0 d5 2 1 t\nq1 Q0 d3 3 1 t\nq1 Q0 d1 4 1 t\nq1 Q0 d4 5 0.5 t\n"
       "q2 Q0 e2 1 1 t\nq2 Q0 e1 2 1 t\nq3 Q0 f1 1 1 t\n"},
      {FusionMethod::kCombMnz,
       "q1 Q0 d2 1 3 t\nq1 Q0 d3 2 2 t\nq1 Q0 d1 3 2 t\nq1 Q0 d5 4 1 t\nq1 Q0 d4 5 0.5 t\n"
       "q2 Q0 e2 1 1 t\nq2 Q0 e1 2 1 t\nq3 Q0 f1 1 1 t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(fusionMethodName(c.method)));
    FusionSettings settings;
    settings.method = c.method;
    EXPECT_EQ(formatTrecRun(fuseRuns(threeRuns(), settings), "t"), c.expected);
  }
}

TEST(RunFusionTest, DepthCutsEveryRunBeforeFusingAndTheResultAfter) {
  // Depth 2, CombSUM: A keeps d1 (3), d2 (2): 1, 0; B d3 (10), d4 (6): 1, 0;
  // C d5, d2: 1, 1. Sums: d1 1, d2 0 + 1, d3 1, d4 0, d5 1; the first two
  // of d5, d3, d2, d1 stay. RRF at depth 1: d1, d3 and d5 each 1/61: d5.
  FusionSettings settings;
  settings.method = FusionMethod::kCombSum;
  settings.depth = 2;
  EXPECT_EQ(formatTrecRun(fuseRuns(threeRuns(), settings), "t"),
            "q1 Q0 d5 1 1 t\nq1 Q0 d3 2 1 t\nq2 Q0 e2 1 1 t\nq2 Q0 e1 2 1 t\nq3 Q0 f1 1 1 t\n");
  settings.method = FusionMethod::kRrf;
  settings.depth = 1;
  EXPECT_EQ(formatTrecRun(fuseRuns(threeRuns(), settings), "t"),
            "q1 Q0 d5 1 0.0163934 t\nq2 Q0 e2 1 0.0163934 t\nq3 Q0 f1 1 0.0163934 t\n");
}

TEST(RunFusionTest, RepeatedDocnoCountsOnceAndTakesNoRank) {
  // x's lower line takes no place: y is at rank 2 (1/62), not 3.
  const std::vector<FusionRun> runs = {
      FusionRun::parse("q Q0 x 1 5 a\nq Q0 x 2 4 a\nq Q0 y 3 3 a\n", "A"),
      FusionRun::parse("q Q0 z 1 1 b\n", "B"),
  };
  EXPECT_EQ(lines(fuseRuns(runs, FusionSettings{})),
            (std::vector<std::string>{"q z " + exact(1.0 / 61), "q x " + exact(1.0 / 61),
                                      "q y " + exact(1.0 / 62)}));
}

TEST(RunFusionTest, NormalisesScoresAtTheEndsOfTheDoubleRange) {
  // max - min overflows; the halves give 1, 0.5 and 0.
  const std::vector<FusionRun> runs = {
      FusionRun::parse("q Q0 a 1 1e308 r\nq Q0 b 2 0 r\nq Q0 c 3 -1e308 r\n", "A")};
  FusionSettings settings;
  settings.method = FusionMethod::kCombSum;
  EXPECT_EQ(formatTrecRun(fuseRuns(runs, settings), "t"),
            "q Q0 a 1 1 t\nq Q0 b 2 0.5 t\nq Q0 c 3 0 t\n");
}

TEST(RunFusionTest, NoRunsGiveAnEmptyRunAndBadSettingsAreRefused) {
  EXPECT_TRUE(fuseRuns({}, FusionSettings{}).queries().empty());
  const double bad[] = {-1, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  for (double k : bad) {
    FusionSettings settings;
    settings.rrfK = k;
    EXPECT_THROW(fuseRuns(threeRuns(), settings), std::invalid_argument) << k;
  }
  FusionSettings settings;
  settings.depth = 0;
  EXPECT_THROW(fuseRuns(threeRuns(), settings), std::invalid_argument);
  for (const char* tag : {"", "two words", "tab\t"}) {
    EXPECT_THROW(formatTrecRun(fuseRuns(threeRuns(), FusionSettings{}), tag), std::invalid_argument)
        << tag;
  }
}

TEST(RunFusionTest, PrintsMoreDigitsOnlyWhereSixWouldHideAnOrder) {
  // q1: 0.1234561 and 0.1234564 print alike with 6 digits, apart with 7;
  // the equal scores of q2 need no more than 6, nor does q3 next to q1.
  FusionRun run;
  run.add("q1", "a", 0.1234564);
  run.add("q1", "b", 0.1234561);
  run.add("q1", "c", 0.1234561);
  run.add("q1", "d", 0.05);
  run.add("q2", "a", 0.1234561);
  run.add("q2", "b", 0.1234561);
  run.add("q3", "a", 1.0 / 3);
  EXPECT_EQ(formatTrecRun(run, "t"),
            "q1 Q0 a 1 0.1234564 t\nq1 Q0 b 2 0.1234561 t\nq1 Q0 c 3 0.1234561 t\n"
            "q1 Q0 d 4 0.05 t\n"
            "q2 Q0 a 1 0.123456 t\nq2 Q0 b 2 0.123456 t\n"
            "q3 Q0 a 1 0.333333 t\n");
  // Neighbours one unit of the last place apart need all 17.
  FusionRun close;
  close.add("q", "a", std::nextafter(1.0, 2.0));
  close.add("q", "b", 1.0);
  EXPECT_EQ(formatTrecRun(close, "t"), "q Q0 a 1 1.0000000000000002 t\nq Q0 b 2 1 t\n");
}

}  // namespace

}  // namespace toolchain
