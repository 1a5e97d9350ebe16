#include "base/number_format.h"

#include <gtest/gtest.h>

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

TEST(NumberFormatTest, IntegersAppendInDecimal) {
  std::string out = "x";
  appendInteger(out, -42);
  appendInteger(out, 30010);
  EXPECT_EQ(out, "x-4230010");
}

}  // namespace
