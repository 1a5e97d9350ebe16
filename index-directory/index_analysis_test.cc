/*
 * Runs the same bytes through the file reader and the in-memory parser and expects equal results,
 * first for accepted content and then for lines that are no setting. For the refused lines the two
 * error messages are compared as well, so both calls get the same path.
 */
#include "index-directory/index_analysis.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// The file read from the index directory and its bytes parsed give the same
// settings, and refuse the same lines.
TEST(IndexAnalysisTest, ReadingTheFileAndParsingItsBytesAgree) {
  struct Case {
    const char* name;
    std::string bytes;
    bool splitHyphens;
  };
  const Case kCases[] = {
      {"empty", "", false},
      {"the setting", "split-hyphens\n", true},
      {"without a last newline", "split-hyphens", true},
      {"with carriage returns and blank lines", "\r\n\nsplit-hyphens\r\n\n", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    writeFile(dir.file("docs/analysis"), c.bytes);
    EXPECT_EQ(IndexAnalysis::read(dir.path()).splitHyphens, c.splitHyphens);
    EXPECT_EQ(IndexAnalysis::parse(IndexAnalysis::pathIn(dir.path()), c.bytes).splitHyphens,
              c.splitHyphens);
  }
  // One letter short, a trailing blank, and a carriage return at the front, where it is not
  // dropped.
  for (const char* bad : {"split-hyphen\n", "split-hyphens \n", "\rsplit-hyphens\n"}) {
    SCOPED_TRACE(bad);
    ScratchDir dir;
    writeFile(dir.file("docs/analysis"), bad);
    // Both stay empty unless the call throws.
    std::string messages[2];
    try {
      IndexAnalysis::read(dir.path());
    } catch (const FatalError& error) {
      messages[0] = wordedMessage(error);
    }
    try {
      IndexAnalysis::parse(IndexAnalysis::pathIn(dir.path()), bad);
    } catch (const FatalError& error) {
      messages[1] = wordedMessage(error);
    }
    // A prefix test. It also catches the case where neither call throws, as two empty messages
    // would pass the equality check below.
    EXPECT_EQ(messages[0].rfind("Error: unknown analysis setting '", 0), 0u) << messages[0];
    EXPECT_EQ(messages[0], messages[1]);
  }
}

}  // namespace

}  // namespace toolchain
