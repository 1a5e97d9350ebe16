// The fuse program run as a user would: the fused run on standard output or
// in a file, standard input, the warnings, and what it refuses, with the
// exact messages and statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Two small runs in a scratch directory, shared by the tests below. `dir` has to be declared
// before `one` and `two`, since members are initialised in that order and both paths are made from
// it.
struct Runs {
  ScratchDir dir;
  std::string one = dir.file("one.run");
  std::string two = dir.file("two.run");
  Runs() {
    // one: a (rank 1), b (2); two: b (1), c (2). RRF with k = 60: b 1/62 +
    // 1/61 = 0.0325225, a 1/61 = 0.0163934, c 1/62 = 0.016129.
    writeFile(one, "q1 Q0 a 1 2.5 marlet\nq1 Q0 b 2 1.5 marlet\n");
    writeFile(two, "q1 Q0 b 1 0.7 bm25\nq1 Q0 c 2 0.2 bm25\n");
  }
  RunResult fuse(const std::vector<std::string>& arguments) const {
    return runIn(dir.path(), programPath("fuse"), arguments);
  }
};

// Scores have six significant digits without trailing zeros: 1/62 = 0.0161290... is printed as
// 0.016129, and b's 0.03252247 is rounded to 0.0325225.
constexpr char kRrf[] =
    "q1 Q0 b 1 0.0325225 rrf\nq1 Q0 a 2 0.0163934 rrf\nq1 Q0 c 3 0.016129 rrf\n";

TEST(FuseProgramTest, WritesTheFusedRunOnStandardOutputOrIntoAFile) {
  Runs runs;
  RunResult plain = runs.fuse({runs.one, runs.two});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, kRrf);

  // CombMNZ: a 1, b (0 + 1) * 2 = 2, c 0; the options stand anywhere.
  RunResult mnz = runs.fuse({runs.one, "--method", "combmnz", runs.two, "--run-tag", "both"});
  // In each run the higher of the two scores is normalised to 1 and the lower to 0: a 1 and b 0 in
  // the first, b 1 and c 0 in the second. Document c is still listed, with score 0.
  EXPECT_EQ(mnz.status, 0);
  EXPECT_EQ(mnz.out, "q1 Q0 b 1 2 both\nq1 Q0 a 2 1 both\nq1 Q0 c 3 0 both\n");

  const std::string output = runs.dir.file("fused.run");
  // With K = 0 the scores are b 1/2 + 1/1 = 1.5, a 1/1 = 1 and c 1/2 = 0.5. Depth 2 also limits
  // the fused list, so c, in third place, is dropped.
  RunResult written =
      runs.fuse({"--output", output, "--rrf-k", "0", "--depth", "2", runs.one, runs.two});
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(readFile(output), "q1 Q0 b 1 1.5 rrf\nq1 Q0 a 2 1 rrf\n");

  // The second run comes through "-" here and must give the same result as when it is read from
  // its file.
  RunResult piped =
      runInWithInput(runs.dir.path(), programPath("fuse"), {runs.one, "-"}, readFile(runs.two));
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, kRrf);
}

TEST(FuseProgramTest, WarnsOfARepeatedDocno) {
  Runs runs;
  writeFile(runs.two, "q1 Q0 b 1 0.7 bm25\nq1 Q0 b 2 0.1 bm25\nq1 Q0 c 3 0.2 bm25\n");
  RunResult result = runs.fuse({runs.one, runs.two});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kRrf);
  EXPECT_EQ(result.err, "fuse: warning: " + runs.two +
                            ":2: document 'b' is listed again for query 'q1'; only its first "
                            "place in score order counts\n");
}

TEST(FuseProgramTest, RefusesMistakesWithTheirMessages) {
  Runs runs;
  const std::string usage =
      "Usage: fuse [--method rrf|combsum|combmnz] [--rrf-k K] [--depth N] [--run-tag NAME] "
      "[--output FILE] RUN RUN [RUN ...]\nTry 'fuse --help'.\n";
  const std::string bad = runs.dir.file("bad.run");
  writeFile(bad, "q1 Q0 a 1 2.5 marlet\nq1 Q0 b 2 high marlet\n");
  const std::string empty = runs.dir.file("empty.run");
  // Blank lines are skipped without an error, so this file opens and reads well but leaves a run
  // without queries.
  writeFile(empty, "\n\n");
  const std::string missing = runs.dir.file("missing.run");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // The first five cases fail in the argument loop or on the count of runs and get the usage text.
  // A case with "-" twice needs no input, as the paths are counted before a run is loaded.
  const std::vector<Case> cases = {
      {{runs.one}, usage},
      {{}, usage},
      {{runs.one, runs.two, "--fast"}, usage},
      {{runs.one, runs.two, "--method"}, usage},
      {{runs.one, runs.two, "--run-tag"}, usage},
      {{"--method", "sum", runs.one, runs.two},
       "Error: --method takes rrf, combsum or combmnz, not 'sum'\n"},
      {{"--method", "combsum", "--rrf-k", "10", runs.one, runs.two},
       "Error: --rrf-k is for --method rrf\n"},
      {{"--rrf-k", "-1", runs.one, runs.two},
       "Error: --rrf-k needs a number of at least 0\n"
       "fuse: --rrf-k takes a number of at least 0, not '-1'\n"},
      {{"--depth", "0", runs.one, runs.two},
       "Error: --depth needs a whole number from 1 to 1000000000\n"
       "fuse: --depth takes a whole number from 1 to 1000000000, not '0'\n"},
      {{"--run-tag", "my run", runs.one, runs.two},
       "Error: --run-tag takes one word, not 'my run'\n"},
      {{"-", runs.one, "-"}, "Error: standard input ('-') can hold only one of the runs\n"},
      {{runs.one, missing},
       "Error: cannot open '" + missing + "'\nfuse: cannot open '" + missing +
           "': No such file or directory\n"},
      {{runs.one, bad},
       "Error: " + bad + ":2: malformed run line\n" +
           "fuse: the score 'high' is not a decimal number\n"},
      {{empty, runs.one}, "fuse: '" + empty + "' holds no run lines\n"},
      {{runs.one, runs.two, "--output", runs.dir.file("no/such/folder/x.run")},
       "Error: cannot write '" + runs.dir.file("no/such/folder/x.run") + "'\n"},
  };
  // Whatever the mistake, the status is 1 and standard output stays empty, so a caller never
  // receives part of a run.
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    // Adds the arguments to a failure's message, which would otherwise not tell the cases apart.
    SCOPED_TRACE(line);
    RunResult result = runs.fuse(c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // A failed write also names the reason on a detail line.
    if (c.err.find("cannot write") != std::string::npos) {
      // Only the headline is compared, because the detail after it comes from the failed write.
      // substr() accepts a length beyond the end, so a shorter message fails the comparison and
      // does not throw.
      EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    } else {
      EXPECT_EQ(result.err, c.err);
    }
  }
}

TEST(FuseProgramTest, HelpNamesEveryOption) {
  Runs runs;
  RunResult help = runs.fuse({"--help"});
  EXPECT_EQ(help.status, 0);
  // Looks for the option names alone, so the help's descriptions can be reworded without touching
  // this test.
  for (const char* option : {"--method", "--rrf-k", "--depth", "--run-tag", "--output"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace

}  // namespace toolchain
