/*
 * Runs tables of literal text through the leading-digits readers and compares the results exactly,
 * printing the text of a row that fails.
 */
#include "base/number_parse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

namespace toolchain {

namespace {

struct IntCase {
  const char* text;
  int32_t value;
};

const IntCase kIntCases[] = {
    {"42", 42},
    {"  -7x", -7},
    {"+3", 3},
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {"12.9", 12},
    {"\t5", 5},
    {"99999999999", INT_MAX},
    {"-99999999999", INT_MIN},
    {"2147483647", INT_MAX},
};

TEST(NumberParseTest, LeadingIntegers) {
  for (const IntCase& c : kIntCases) EXPECT_EQ(parseLeadingInt(c.text), c.value) << c.text;
}

struct RealCase {
  const char* text;
  double value;
};

// "1e" and "1e+" have no digits after the exponent mark, so the number ends before the 'e' and
// reads as 1. "0x10" stops at the 'x' and keeps the 0.
const RealCase kRealCases[] = {
    {"0.5", 0.5},  {"-2.5e3", -2500.0}, {"1e", 1.0},        {"1e+", 1.0},         {".25", 0.25},
    {"3.", 3.0},   {"inf", 0.0},        {"nan", 0.0},       {"0x10", 0.0},        {"", 0.0},
    {" +4)", 4.0}, {"1e-400", 0.0},     {"1e400", DBL_MAX}, {"-1e400", -DBL_MAX}, {".", 0.0},
};

TEST(NumberParseTest, LeadingReals) {
  for (const RealCase& c : kRealCases) EXPECT_EQ(parseLeadingReal(c.text), c.value) << c.text;
}

TEST(NumberParseTest, FloatsSaturateInsteadOfBecomingInfinite) {
  // 1e39 is finite as a double, so the clamp checked here is the one at the conversion to float.
  EXPECT_EQ(parseLeadingFloat("1e39"), FLT_MAX);
  EXPECT_EQ(parseLeadingFloat("-1e39"), -FLT_MAX);
  EXPECT_EQ(parseLeadingFloat("0.25"), 0.25f);
}

}  // namespace

}  // namespace toolchain
