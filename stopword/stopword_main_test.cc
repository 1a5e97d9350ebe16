// The `stopword` program as a user runs it, in a scratch working directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/test_support.h"

namespace toolchain {

namespace {

// "hashed.dat" for the list "the of and a about the".
std::string exampleTable() {
  // One line per bucket, empty ones included: the bucket's number, then each of its words after a
  // blank. Bucket 0 gives "0" and bucket 97 gives "97 a".
  std::string content;
  for (int i = 0; i < 397; ++i) {
    content += std::to_string(i);
    if (i == 97) content += " a";
    if (i == 142) content += " about";
    if (i == 213) content += " of";
    if (i == 307) content += " and";
    // The list names "the" twice, and the table keeps both.
    if (i == 321) content += " the the";
    content += "\n";
  }
  return content;
}

// What stands under the name "hashed.dat" before the program starts.
enum class Setup { kNone, kOldTable, kTableIsDirectory };

struct ProgramCase {
  const char* name;
  std::vector<std::string> arguments;
  Setup setup;
  int status;
  std::string out;
  std::string err;
  // Content of "hashed.dat" afterwards; "-" when it must not exist.
  std::string table;
};

const std::string kUsage = "Usage: stopword <Stopword File Name>\nTry 'stopword --help'.\n";

// A wrong argument count or an unreadable list must leave an earlier table as it was, which the
// cases with kOldTable check by expecting "old\n" afterwards.
const ProgramCase kProgramCases[] = {
    {"Success", {"list.txt"}, Setup::kNone, 0, "", "", exampleTable()},
    {"SuccessReplacesOldTable", {"list.txt"}, Setup::kOldTable, 0, "", "", exampleTable()},
    {"NoArgument", {}, Setup::kNone, 1, "", kUsage, "-"},
    {"TwoArguments", {"list.txt", "list.txt"}, Setup::kOldTable, 1, "", kUsage, "old\n"},
    {"MissingList",
     {"missing.txt"},
     Setup::kOldTable,
     1,
     "error open file:missing.txt\n",
     "",
     "old\n"},
    {"DirectoryAsList", {"folder"}, Setup::kOldTable, 1, "error open file:folder\n", "", "old\n"},
    {"TableNotWritable",
     {"list.txt"},
     Setup::kTableIsDirectory,
     1,
     "error open file:hashed.dat\n",
     "stopword: cannot create 'hashed.dat': Is a directory\n",
     "-"},
};

TEST(StopwordProgramTest, OutcomesMatchTheTable) {
  for (const ProgramCase& c : kProgramCases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directory, so a table written by one case cannot satisfy the next.
    ScratchDir dir;
    writeFile(dir.file("list.txt"), "the of and a about the");
    makeDir(dir.file("folder"));
    if (c.setup == Setup::kOldTable) writeFile(dir.file("hashed.dat"), "old\n");
    // A directory in the table's place makes creating the file fail without relying on
    // permissions, which a privileged user would bypass.
    if (c.setup == Setup::kTableIsDirectory) makeDir(dir.file("hashed.dat"));
    RunResult result = runIn(dir.path(), programPath("stopword"), c.arguments, "stopword");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    if (c.table == "-") {
      // With kTableIsDirectory the name is still taken by the directory made above, so absence is
      // asserted only for the other setups.
      EXPECT_TRUE(c.setup == Setup::kTableIsDirectory || !fileExists(dir.file("hashed.dat")));
    } else {
      EXPECT_EQ(readFile(dir.file("hashed.dat")), c.table);
    }
  }
}

TEST(StopwordProgramTest, UsageNamesTheInvocation) {
  ScratchDir dir;
  // The last argument is the name the program is started under; the usage text must repeat it
  // rather than a fixed "stopword".
  RunResult result = runIn(dir.path(), programPath("stopword"), {}, "./bin/sw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Usage: ./bin/sw <Stopword File Name>\nTry './bin/sw --help'.\n");
}

}  // namespace

}  // namespace toolchain
