// Every numeric option of every program against the one reading rule: each
// option's lowest and highest values are taken, and the value just outside
// either end, a value too long for any integer type, malformed values (a sign, blanks, a fraction
// or an exponent where they do not belong, letters, nothing) and a missing value are refused with
// the option's message and the detail line naming its range, status 1, nothing on standard output.
// A taken value lets the run go on to the next check (the positional arguments are left out, so
// nothing runs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/test_support.h"

namespace toolchain {

namespace {

struct NumericOption {
  const char* program;
  const char* option;
  // Words between the option and its number ("--shard-step cut N").
  std::vector<std::string> before;
  bool whole;  // a whole number, else a real one
  // The range as the detail states it, and a value just outside each end
  // (empty where there is no such value).
  const char* low;
  const char* high;
  std::string belowLow;
  std::string aboveHigh;
  // The option's first line.
  const char* message;
};

const char kPositive[] = "needs a positive integer\n";

const NumericOption kOptions[] = {
    {"tarnix", "--jobs", {}, true, "1", "1024", "0", "1025", kPositive},
    {"tarnix",
     "--shard-size",
     {},
     true,
     "1",
     "30011",
     "0",
     "30012",
     "needs a positive integer of at most 30011\n"},
    {"tarnix",
     "--shard-step",
     {"cut"},
     true,
     "0",
     "99999999999",
     "-1",
     "100000000000",
     "needs a step name and number\n"},
    {"marlet", "--rank", {}, true, "1", "1000000", "0", "1000001", kPositive},
    {"marlet", "--jobs", {}, true, "1", "1024", "0", "1025", kPositive},
    {"marlet", "--fb-docs", {}, true, "1", "30011", "0", "30012", kPositive},
    {"marlet", "--fb-terms", {}, true, "1", "1000000", "0", "1000001", kPositive},
    {"marlet", "--fb-weight", {}, false, "0", "1", "-0.5", "1.001", "needs a number from 0 to 1\n"},
    {"marlet", "--k1", {}, false, "0", "", "-1", "", "needs a number of at least 0\n"},
    {"marlet", "--b", {}, false, "0", "1", "-0.5", "1.001", "needs a number from 0 to 1\n"},
    {"search", "-k", {}, true, "1", "30011", "0", "30012", "needs a number from 1 to 30011\n"},
    {"search", "--weight", {}, true, "1", "3", "0", "4", "needs 1, 2 or 3\n"},
    {"search", "--jobs", {}, true, "1", "1024", "0", "1025", "needs a number from 1 to 1024\n"},
    {"search",
     "--port",
     {},
     true,
     "0",
     "65535",
     "-1",
     "65536",
     "needs a port number from 0 to 65535\n"},
    {"search", "--fb-docs", {}, true, "1", "30011", "0", "30012", kPositive},
    {"search", "--fb-terms", {}, true, "1", "1000000", "0", "1000001", kPositive},
    {"search", "--fb-weight", {}, false, "0", "1", "-0.5", "1.001", "needs a number from 0 to 1\n"},
    {"search", "--k1", {}, false, "0", "", "-1", "", "needs a number of at least 0\n"},
    {"search", "--b", {}, false, "0", "1", "-0.5", "1.001", "needs a number from 0 to 1\n"},
    {"fuse", "--rrf-k", {}, false, "0", "", "-1", "", "needs a number of at least 0\n"},
    {"fuse",
     "--depth",
     {},
     true,
     "1",
     "1000000000",
     "0",
     "1000000001",
     "needs a whole number from 1 to 1000000000\n"},
};

// What the program prints when it refuses `value` (null: none was given).
std::string refusal(const NumericOption& o, const char* value) {
  std::string range = std::string(o.whole ? "a whole number " : "a number ") +
                      (*o.high == '\0' ? std::string("of at least ") + o.low
                                       : std::string("from ") + o.low + " to " + o.high);
  return std::string("Error: ") + o.option + " " + o.message + o.program + ": " + o.option +
         " takes " + range +
         (value == nullptr ? ", and none was given" : ", not '" + std::string(value) + "'") + "\n";
}

TEST(NumericOptionTest, EveryOptionTakesItsRangeAndRefusesTheRest) {
  ScratchDir work;
  for (const NumericOption& o : kOptions) {
    SCOPED_TRACE(std::string(o.program) + " " + o.option);
    auto run = [&](const char* value) {
      std::vector<std::string> arguments{o.option};
      arguments.insert(arguments.end(), o.before.begin(), o.before.end());
      if (value != nullptr) arguments.emplace_back(value);
      return runIn(work.path(), programPath(o.program), arguments);
    };
    std::vector<std::string> taken{o.low};
    if (*o.high != '\0') taken.emplace_back(o.high);
    taken.push_back(o.whole ? "0" + std::string(o.high) : ".5");
    for (const std::string& value : taken) {
      const RunResult result = run(value.c_str());
      EXPECT_EQ(result.err.find(" takes "), std::string::npos) << value << ": " << result.err;
      EXPECT_EQ(result.err.find(o.message), std::string::npos) << value << ": " << result.err;
    }
    std::vector<std::string> refused{o.belowLow, "x", "", " 1", "1 ", "+1", "1e0", "0x1"};
    if (!o.aboveHigh.empty()) {
      refused.push_back(o.aboveHigh);
      refused.emplace_back("99999999999999999999");
    }
    refused.emplace_back(o.whole ? "1.0" : "1.2.3");
    for (const std::string& value : refused) {
      const RunResult result = run(value.c_str());
      EXPECT_EQ(result.status, 1) << value;
      EXPECT_EQ(result.out, "") << value;
      EXPECT_EQ(result.err, refusal(o, value.c_str()));
    }
    const RunResult missing = run(nullptr);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, refusal(o, nullptr));
  }
}

}  // namespace

}  // namespace toolchain
