#include "evaluation-measures/paired_t_test.h"

#include <cmath>

namespace toolchain {

namespace {

// A standard deviation below this share of the mean is rounding error: the
// differences are all the same.
constexpr double kSpreadTolerance = 1e-12;

// The continued fraction of the regularized incomplete beta function
// I_x(a, b), evaluated by the modified Lentz method; it converges quickly for
// x below (a + 1) / (a + b + 2).
double betaContinuedFraction(double a, double b, double x) {
  constexpr double kTiny = 1e-300;
  constexpr double kEpsilon = 1e-15;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double fraction = d;
  for (int m = 1; m <= 1000; ++m) {
    const double twoM = 2.0 * m;
    // The even step of the fraction, then the odd one.
    double term = m * (b - m) * x / ((a + twoM - 1.0) * (a + twoM));
    d = 1.0 + term * d;
    c = 1.0 + term / c;
    if (std::fabs(d) < kTiny) d = kTiny;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    fraction *= d * c;
    term = -(a + m) * (a + b + m) * x / ((a + twoM) * (a + twoM + 1.0));
    d = 1.0 + term * d;
    c = 1.0 + term / c;
    if (std::fabs(d) < kTiny) d = kTiny;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1.0) < kEpsilon) break;
  }
  return fraction;
}

// The regularized incomplete beta function I_x(a, b) for x in [0, 1].
double regularizedBeta(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double logFront =
      std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
  const double front = std::exp(logFront);
  if (x < (a + 1.0) / (a + b + 2.0)) return front * betaContinuedFraction(a, b, x) / a;
  return 1.0 - front * betaContinuedFraction(b, a, 1.0 - x) / b;
}

}  // namespace

double studentTwoSidedP(double t, double degreesOfFreedom) {
  if (std::isinf(t)) return 0.0;
  const double x = degreesOfFreedom / (degreesOfFreedom + t * t);
  return regularizedBeta(degreesOfFreedom / 2.0, 0.5, x);
}

double pairedTTestP(const std::vector<double>& differences) {
  const size_t n = differences.size();
  if (n < 2) return 1.0;
  double sum = 0.0;
  for (double d : differences) sum += d;
  const double mean = sum / static_cast<double>(n);
  double squares = 0.0;
  for (double d : differences) squares += (d - mean) * (d - mean);
  const double deviation = std::sqrt(squares / static_cast<double>(n - 1));
  if (mean == 0.0 && deviation == 0.0) return 1.0;
  // Equal differences leave only rounding in the deviation.
  if (deviation <= kSpreadTolerance * std::fabs(mean)) return 0.0;
  const double t = mean / (deviation / std::sqrt(static_cast<double>(n)));
  return studentTwoSidedP(t, static_cast<double>(n - 1));
}

}  // namespace toolchain
