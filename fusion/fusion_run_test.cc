// Reading TREC runs for fusion: the lines it takes and refuses (with the
// line number), the ranking by score with repeated docnos, the tag and the
// order of the queries.
#include "fusion/fusion_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fusion/fusion_error.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// One text that must be refused, with what the thrown error must carry. A refusal of the run as a
// whole, with no line to blame, has line number 0 and an empty reason.
struct Refusal {
  const char* text;
  FusionError::Kind kind;
  long lineNumber;
  const char* what;
  const char* reason;
};

TEST(FusionRunTest, RefusesWhatIsNotARunWithTheLine) {
  const Refusal cases[] = {
      {"q1 Q0 d1 1 0.5\n", FusionError::Kind::kMalformedLine, 1, "r:1: malformed run line",
       "the line has 5 fields, not the 6 of qid Q0 docno rank score tag"},
      {"q1 Q0 d1 1 0.5 t\nq1 Q0 d2 2 0.4 t x\n", FusionError::Kind::kMalformedLine, 2,
       "r:2: malformed run line",
       "the line has 7 fields, not the 6 of qid Q0 docno rank score tag"},
      {"q1\n", FusionError::Kind::kMalformedLine, 1, "r:1: malformed run line",
       "the line has 1 field, not the 6 of qid Q0 docno rank score tag"},
      {"\n  \nq1 Q0 d1 1 high t\n", FusionError::Kind::kMalformedLine, 3, "r:3: malformed run line",
       "the score 'high' is not a decimal number"},
      {"q1 Q0 d1 1 nan t\n", FusionError::Kind::kMalformedLine, 1, "r:1: malformed run line",
       "the score 'nan' is not a decimal number"},
      {"q1 Q0 d1 1 inf t\n", FusionError::Kind::kMalformedLine, 1, "r:1: malformed run line",
       "the score 'inf' is not a decimal number"},
      {"q1 Q0 d1 1 0x1p3 t\n", FusionError::Kind::kMalformedLine, 1, "r:1: malformed run line",
       "the score '0x1p3' is not a decimal number"},
      {"q1 Q0 d1 1 1e t\n", FusionError::Kind::kMalformedLine, 1, "r:1: malformed run line",
       "the score '1e' is not a decimal number"},
      {"", FusionError::Kind::kNoRunLines, 0, "'r' holds no run lines", ""},
      {"\n \t\r\n", FusionError::Kind::kNoRunLines, 0, "'r' holds no run lines", ""},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.text);
    try {
      FusionRun::parse(refusal.text, "r");
      // Reached only when parse() returns instead of throwing; the failure is recorded without
      // leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "the run was taken";
    } catch (const FusionError& error) {
      EXPECT_EQ(error.kind(), refusal.kind);
      EXPECT_EQ(error.path(), "r");
      EXPECT_EQ(error.lineNumber(), refusal.lineNumber);
      EXPECT_STREQ(error.what(), refusal.what);
      EXPECT_EQ(error.reason(), refusal.reason);
    }
  }
}

TEST(FusionRunTest, LoadReadsAFileAndNamesOneItCannotOpen) {
  ScratchDir dir;
  const std::string path = dir.file("run");
  // Mixes the line endings a file may have: "\r\n", an empty line, and a last line with no
  // newline. The tag check below would fail if the "\r" stayed attached to "first", or if a later
  // line's tag replaced it.
  writeFile(path, "q1 Q0 d1 1 0.5 first\r\n\nq2 Q0 d1 1 -2.5e-1 second");
  const FusionRun run = FusionRun::load(path);
  EXPECT_EQ(run.tag(), "first");
  ASSERT_EQ(run.queries().size(), 2U);
  EXPECT_EQ(run.queries()[1].id, "q2");
  // -0.25 is a power of two with a sign, so it is held exactly and can be compared without a
  // tolerance.
  EXPECT_EQ(run.queries()[1].lines[0].score, -0.25);

  const std::string missing = dir.file("missing");
  try {
    FusionRun::load(missing);
    ADD_FAILURE() << "a missing run was read";
  } catch (const FusionError& error) {
    EXPECT_EQ(error.kind(), FusionError::Kind::kCannotOpen);
    // The system's error number has to survive until the exception is built, since the message
    // text below is derived from it.
    EXPECT_EQ(error.errorCode(), ENOENT);
    EXPECT_EQ(std::string(error.what()),
              "cannot open '" + missing + "': No such file or directory");
  }
}

TEST(FusionRunTest, RanksByScoreThenDocnoDescendingAndCountsARepeatOnce) {
  // q2 comes first in the file and stays first; the rank column is not read.
  const FusionRun run = FusionRun::parse(
      "q2 Q0 z 1 1 t\n"
      "q1 Q0 a 9 0.5 t\n"
      "q1 Q0 b 8 0.5 t\n"
      "q1 Q0 c 7 0.9 t\n"
      "q1 Q0 a 6 0.95 t\n",
      "r");
  ASSERT_EQ(run.queries().size(), 2U);
  EXPECT_EQ(run.queries()[0].id, "q2");
  // Must stop the test on failure, because the result is dereferenced in the loop below.
  ASSERT_NE(run.find("q1"), nullptr);
  EXPECT_EQ(run.find("q3"), nullptr);
  std::vector<std::string> order;
  for (const FusionRun::Line* line : FusionRun::ranking(*run.find("q1"))) {
    order.push_back(line->docno + "=" + std::to_string(line->score));
  }
  // a's best line (0.95) is its place; its 0.5 line takes no rank, so b
  // (0.5) follows c (0.9) at once.
  EXPECT_EQ(order, (std::vector<std::string>{"a=0.950000", "c=0.900000", "b=0.500000"}));
  ASSERT_EQ(run.repeats().size(), 1U);
  EXPECT_EQ(run.repeats()[0].docno, "a");
  EXPECT_EQ(run.repeats()[0].queryId, "q1");
  EXPECT_EQ(run.repeats()[0].lineNumber, 5);
}

}  // namespace

}  // namespace toolchain
