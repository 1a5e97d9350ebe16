/*
 * Checks the option readers through tables of text, range and expected value, then the refusals
 * that the option-level functions raise. The tables call readWholeNumber and readRealNumber
 * directly, where a refusal is just nullopt. The last test goes through wholeOptionValue and
 * realOptionValue, and compares both the message and the detail line of the FatalError they throw.
 */
#include "base/option_number.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "base/fatal_error.h"
#include "test-support/fatal_capture.h"

namespace toolchain {

namespace {

// A `value` of nullopt means that the text must be refused.
struct WholeCase {
  const char* text;
  WholeRange range;
  std::optional<int64_t> value;
};

// The grammar (digits, one optional '-'), both ends of the range, and
// numbers too long for 64 bits, which lie outside every range.
const WholeCase kWholeCases[] = {
    {"1", {1, 3}, 1},
    {"3", {1, 3}, 3},
    {"0", {1, 3}, std::nullopt},
    {"4", {1, 3}, std::nullopt},
    {"007", {1, 10}, 7},
    {"-1", {-5, 5}, -1},
    {"-1", {0, 5}, std::nullopt},
    {"-0", {0, 5}, 0},
    {"+1", {0, 5}, std::nullopt},
    {" 1", {0, 5}, std::nullopt},
    {"1 ", {0, 5}, std::nullopt},
    {"1x", {0, 5}, std::nullopt},
    {"1.0", {0, 5}, std::nullopt},
    {"1e2", {0, 500}, std::nullopt},
    {"", {0, 5}, std::nullopt},
    {"-", {-5, 5}, std::nullopt},
    {"--1", {-5, 5}, std::nullopt},
    {"0x10", {0, 500}, std::nullopt},
    {"9223372036854775807", {0, INT64_MAX}, INT64_MAX},
    {"9223372036854775808", {0, INT64_MAX}, std::nullopt},
    {"99999999999999999999", {1, 1024}, std::nullopt},
    {"-99999999999999999999", {INT64_MIN, 0}, std::nullopt},
};

TEST(OptionNumberTest, WholeNumbers) {
  for (const WholeCase& c : kWholeCases) {
    EXPECT_EQ(readWholeNumber(c.text, c.range), c.value)
        << "'" << c.text << "' in " << c.range.low << ".." << c.range.high;
  }
}

// `text` owns its characters because one case is built at run time.
struct RealCase {
  std::string text;
  RealRange range;
  std::optional<double> value;
};

// A range written {0.0} keeps the default infinite high end. "-0.5" lies inside -1 to 1, so only
// its sign can refuse it. Twenty nines round to the double 1e20 and are accepted, while 400 nines
// exceed the largest finite double and are refused even without an upper bound.
const RealCase kRealCases[] = {
    {"0", {0.0, 1.0}, 0.0},
    {"1", {0.0, 1.0}, 1.0},
    {"0.75", {0.0, 1.0}, 0.75},
    {".75", {0.0, 1.0}, 0.75},
    {"2.", {0.0}, 2.0},
    {"1.0001", {0.0, 1.0}, std::nullopt},
    {"1e6", {0.0}, std::nullopt},
    {"-0.5", {-1.0, 1.0}, std::nullopt},
    {"+0.5", {0.0, 1.0}, std::nullopt},
    {".", {0.0, 1.0}, std::nullopt},
    {"1.2.3", {0.0}, std::nullopt},
    {"inf", {0.0}, std::nullopt},
    {"nan", {0.0}, std::nullopt},
    {"", {0.0}, std::nullopt},
    {" 1", {0.0}, std::nullopt},
    {"99999999999999999999", {0.0}, 1e20},
    {std::string(400, '9'), {0.0}, std::nullopt},
};

TEST(OptionNumberTest, RealNumbers) {
  for (const RealCase& c : kRealCases) {
    EXPECT_EQ(readRealNumber(c.text, c.range), c.value) << "'" << c.text << "'";
  }
}

// A refusal: the option's own message (or the general one) and the detail
// that names the range and what was given.
TEST(OptionNumberTest, RefusalsNameTheOptionAndItsRange) {
  // `read` makes the call that must throw; the strings are the exact texts expected from it.
  struct Refusal {
    std::function<void()> read;
    std::string message;
    std::string detail;
  };
  const Refusal refusals[] = {
      {[] {
         // The only case that passes its own message, which must replace the general one while the
         // detail line stays in the common form.
         wholeOptionValue("--rank", "0", {1, 1000000}, "Error: --rank needs a positive integer\n");
       },
       "Error: --rank needs a positive integer\n",
       "--rank takes a whole number from 1 to 1000000, not '0'"},
      {[] {
         // Null stands for a command line that ends at the option.
         wholeOptionValue("-l", nullptr, {0, 9});
       },
       "Error: -l needs a whole number from 0 to 9\n",
       "-l takes a whole number from 0 to 9, and none was given"},
      {[] {
         realOptionValue("--b", "1.5", {0.0, 1.0});
       },
       "Error: --b needs a number from 0 to 1\n", "--b takes a number from 0 to 1, not '1.5'"},
      {[] { realOptionValue("--k1", "-1", {0.0}); }, "Error: --k1 needs a number of at least 0\n",
       "--k1 takes a number of at least 0, not '-1'"},
      {[] {
         // Fractional ends show that the range is printed in short decimal form, without trailing
         // zeros.
         realOptionValue("--w", "x", {0.25, 2.5});
       },
       "Error: --w needs a number from 0.25 to 2.5\n",
       "--w takes a number from 0.25 to 2.5, not 'x'"},
  };
  for (const Refusal& refusal : refusals) {
    try {
      refusal.read();
      // Reached only when nothing was thrown; ADD_FAILURE does not leave the test, so the
      // remaining cases still run.
      ADD_FAILURE() << "not refused: " << refusal.message;
    } catch (const FatalError& error) {
      EXPECT_EQ(wordedMessage(error), refusal.message);
      EXPECT_EQ(error.detail(), refusal.detail);
      EXPECT_EQ(error.stream(), ConsoleStream::kStderr);
      EXPECT_EQ(error.status(), 1);
    }
  }
  // Accepted values come back unchanged, here with 65535 at the very top of its range.
  EXPECT_EQ(wholeOptionValue("--port", "65535", {0, 65535}), 65535);
  EXPECT_EQ(realOptionValue("--k1", "1.25", {0.0}), 1.25);
}

}  // namespace

}  // namespace toolchain
