#include "evaluation-measures/paired_t_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluation-measures/holm_correction.h"

namespace toolchain {

namespace {

TEST(PairedTTest, AgreesWithTheClosedFormsOfOneAndTwoDegreesOfFreedom) {
  const double pi = std::acos(-1.0);
  for (double t : {0.0, 0.3, 1.0, 2.5, 3.0, 12.0, 100.0}) {
    // One degree of freedom: the Cauchy distribution.
    EXPECT_NEAR(studentTwoSidedP(t, 1), 1 - 2 * std::atan(t) / pi, 1e-12) << t;
    EXPECT_NEAR(studentTwoSidedP(-t, 1), 1 - 2 * std::atan(t) / pi, 1e-12) << t;
    // Two: P(|T| >= t) = 1 - t / sqrt(2 + t^2).
    EXPECT_NEAR(studentTwoSidedP(t, 2), 1 - t / std::sqrt(2 + t * t), 1e-12) << t;
  }
  // Many degrees of freedom approach the normal: P(|Z| >= 1.96) = 0.05.
  EXPECT_NEAR(studentTwoSidedP(1.959964, 100000), 0.05, 1e-4);
}

TEST(PairedTTest, DifferencesGiveTheirP) {
  // Differences 1, 2, 3: mean 2, s 1, t = 2 / (1 / sqrt 3) = sqrt(12), two
  // degrees of freedom.
  const double t = std::sqrt(12.0);
  EXPECT_NEAR(pairedTTestP({1, 2, 3}), 1 - t / std::sqrt(2 + t * t), 1e-12);
  EXPECT_NEAR(pairedTTestP({-1, -2, -3}), pairedTTestP({1, 2, 3}), 1e-15);
  EXPECT_EQ(pairedTTestP({}), 1.0);
  EXPECT_EQ(pairedTTestP({0.4}), 1.0);
  EXPECT_EQ(pairedTTestP({0.0, 0.0, 0.0}), 1.0);
  // The same gain on every query: no spread, t without bound.
  EXPECT_EQ(pairedTTestP({0.1, 0.1, 0.1}), 0.0);
}

TEST(HolmCorrection, StepsDownOverTheSortedValues) {
  struct Case {
    std::vector<double> p;
    std::vector<double> adjusted;
  };
  const Case cases[] = {
      {{}, {}},
      {{0.03}, {0.03}},
      // Sorted .01, .02, .04: 3 * .01, max(.03, 2 * .02), max(.04, .04).
      {{0.04, 0.01, 0.02}, {0.04, 0.03, 0.04}},
      // The running maximum carries a large early value forward; 1 caps.
      {{0.02, 0.5, 0.021, 0.9}, {0.08, 1.0, 0.08, 1.0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> adjusted = holmAdjusted(c.p);
    ASSERT_EQ(adjusted.size(), c.adjusted.size());
    for (size_t i = 0; i < adjusted.size(); ++i)
      EXPECT_NEAR(adjusted[i], c.adjusted[i], 1e-15) << i;
  }
}

}  // namespace

}  // namespace toolchain
