#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace toolchain {

namespace {

struct FormatCase {
  double value;
  const char* text;
};

// The general format with 6 significant digits, as every file writes reals.
const FormatCase kFormatCases[] = {
    {0.0, "0"},          {1.0, "1"},
    {0.5, "0.5"},        {-0.25, "-0.25"},
    {0.0001, "0.0001"},  {0.00001, "1e-05"},
    {123456, "123456"},  {1234567, "1.23457e+06"},
    {999999.5, "1e+06"}, {58.01669, "58.0167"},
    {1e100, "1e+100"},   {static_cast<double>(0.1f), "0.1"},
};

TEST(NumberFormatTest, GeneralFormatMatchesTable) {
  for (const FormatCase& c : kFormatCases) {
    EXPECT_EQ(formatGeneral(c.value), c.text) << c.value;
  }
}

// Every precision gives printf's bytes: for floats widened to double (what
// the weight files hold) and for doubles, among them values at the rounding
// midpoints of 6 digits, at powers of ten and at the ends of the ranges.
TEST(NumberFormatTest, GeneralFormatIsPrintfForEveryPrecision) {
  std::vector<double> values = {
      0.0,     -0.0,          1e-320,    5e-324,         1.7976931348623157e308,
      0.0001,  0.00009999995, 9.999995,  999999.5,       123456.5,
      1234565, 0.1234565,     2.5,       0.000123456789, 1e21,
      1e15,    99999.95,      9.5,       0.95,           std::nan(""),
      -1e-5,   HUGE_VAL,      -HUGE_VAL, 3.0000005};
  std::mt19937_64 random(25);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    const auto floatBits = static_cast<uint32_t>(bits >> 11);
    float single;
    std::memcpy(&single, &floatBits, sizeof single);
    values.push_back(single);
    // Weights and counts: small floats and short decimals.
    values.push_back(static_cast<float>(static_cast<double>(bits % 100000000) / 1e8));
    values.push_back(static_cast<double>(bits % 10000000) / std::pow(10.0, bits % 13));
  }
  for (int digits : {1, 2, 6, 9, 15, 17}) {
    for (double value : values) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.*g", digits, value);
      std::string out;
      appendGeneral(out, value, digits);
      ASSERT_EQ(out, expected) << digits << " " << value;
    }
  }
}

TEST(NumberFormatTest, IntegersAppendInDecimal) {
  std::string out = "x";
  appendInteger(out, -42);
  appendInteger(out, 30010);
  EXPECT_EQ(out, "x-4230010");
}

}  // namespace

}  // namespace toolchain
