#include "collection-splitters/cranfield_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/directory_listing.h"
#include "test-support/collection_faults.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// A tiny collection in the three traditional files. Document 2 is empty;
// document 10 is damaged like some of the real collection's records, with
// stray marker lines inside its text. The query labels skip 003 and the
// judgements name queries by position, so label 004 is query 3.
const char kDocuments[] =
    ".I 1\n"
    ".T\n"
    "first title\n"
    " second line .\n"
    ".A\n"
    "someone\n"
    ".B\n"
    "somewhere\n"
    ".W\n"
    "first title\n"
    " second line .\n"
    "  body text .\n"
    ".I 2\n"
    ".T\n"
    ".A\n"
    ".B\n"
    ".W\n"
    ".I 10\n"
    ".T\n"
    "damaged .\n"
    ".A\n"
    "x\n"
    ".B\n"
    "y\n"
    ".W\n"
    "damaged .\n"
    "text one .\n"
    ".A\n"
    "text two .\n"
    ".W\n"
    "text three";
const char kQueries[] =
    "\n"
    ".I 001\n"
    ".W\n"
    "what is flow .\n"
    ".I 002\n"
    ".W\n"
    "multi line\r\n"
    "query text .\n"
    ".I 004\n"
    ".W\n"
    "damaged .\n";
const char kJudgments[] =
    "1 1 2 \n"
    "1 10 -1\n"
    "\n"
    "3 10 1 \n"
    "3 2 4\n"
    "2 1 3";

void writeCollection(const std::string& directory) {
  writeFile(directory + "/cran.all.1400", kDocuments);
  writeFile(directory + "/cran.qry", kQueries);
  writeFile(directory + "/cranqrel", kJudgments);
}

std::vector<std::string> list(const std::string& directory) {
  std::vector<std::string> names;
  listDirectory(directory, names);
  return names;
}

RunResult split(const std::string& workdir, const std::vector<std::string>& arguments) {
  return runIn(workdir, programPath("cranfield_split"), arguments);
}

TEST(CranfieldSplitTest, WritesDocumentsQueriesAndQrels) {
  ScratchDir dir;
  writeCollection(dir.file("cran"));
  const std::string out = dir.file("out/nested");
  RunResult result = split(dir.path(), {dir.file("cran"), out});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");

  EXPECT_EQ(list(out), (std::vector<std::string>{"docs", "qrels", "queries"}));
  EXPECT_EQ(list(out + "/docs"), (std::vector<std::string>{"1", "10", "2"}));
  EXPECT_EQ(readFile(out + "/docs/1"),
            "first title\n second line .\nfirst title\n second line .\n  body text .\n");
  EXPECT_EQ(readFile(out + "/docs/2"), "\n");
  EXPECT_EQ(readFile(out + "/docs/10"),
            "damaged .\ndamaged .\ntext one .\ntext two .\ntext three\n");

  EXPECT_EQ(list(out + "/queries"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(readFile(out + "/queries/1"), "what is flow .\n");
  EXPECT_EQ(readFile(out + "/queries/2"), "multi line\nquery text .\n");
  EXPECT_EQ(readFile(out + "/queries/3"), "damaged .\n");

  // Grade = 5 - code; the -1 row is left out.
  EXPECT_EQ(readFile(out + "/qrels"), "1 0 1 3\n3 0 10 4\n3 0 2 1\n2 0 1 2\n");
}

TEST(CranfieldSplitTest, FaultsAreReportedBeforeAnythingIsWritten) {
  static const CollectionFault kCases[] = {
      {"cran.all.1400", "stray\n.I 1\n.T\nt\n", ":1: text before the first .I line\n"},
      {"cran.all.1400", ".I 1\nt\n", ":2: text outside the .T, .A, .B and .W fields\n"},
      {"cran.all.1400", ".I one\n.W\nt\n", ":1: no document number on the .I line\n"},
      {"cran.all.1400", ".I\n.W\nt\n", ":1: no document number on the .I line\n"},
      {"cran.all.1400", ".I 1\n.W\nt\n.I 2\n.I 01\n", ":5: document 1 appears twice\n"},
      {"cran.qry", ".W\nq\n", ":1: text before the first .I line\n"},
      {"cranqrel", "1 1 1\n1 1\n", ":2: malformed judgement line\n"},
      {"cranqrel", "1 1 x\n", ":1: malformed judgement line\n"},
      {"cranqrel", "4 1 1\n", ":1: no query at position 4\n"},
      {"cranqrel", "0 1 1\n", ":1: no query at position 0\n"},
      {"cranqrel", "1 3 1\n", ":1: no document 3\n"},
      {"cranqrel", "1 1 5\n", ":1: unknown relevance code 5\n"},
      {"cranqrel", "1 1 0\n", ":1: unknown relevance code 0\n"},
  };
  expectFaultsRefusedBeforeWriting("cranfield_split", writeCollection, kCases);
}

TEST(CranfieldSplitTest, UnopenableInputsUnwritableOutputAndWrongUsage) {
  ScratchDir dir;
  writeCollection(dir.file("cran"));
  writeFile(dir.file("incomplete/cran.all.1400"), kDocuments);
  writeFile(dir.file("incomplete/cran.qry"), kQueries);
  writeFile(dir.file("blocker"), "a file");
  const std::string usage = "Usage: cranfield_split [--format files|trec|jsonl] CRANDIR OUTDIR\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{dir.file("incomplete"), dir.file("out")},
       "Error: cannot open '" + dir.file("incomplete/cranqrel") + "'\n"},
      {{dir.file("cran"), dir.file("blocker")},
       "Error: cannot create directory '" + dir.file("blocker") + "'\n"},
      {{dir.file("cran"), dir.file("blocker/out")},
       "Error: cannot create directory '" + dir.file("blocker/out") + "'\n"},
      {{}, usage},
      {{dir.file("cran")}, usage},
      {{dir.file("cran"), dir.file("out"), "extra"}, usage},
      {{"--format", "trec", dir.file("cran")}, usage},
      {{"--format", "tsv", dir.file("cran"), dir.file("out")},
       "Error: --format needs files, trec or jsonl\n"},
      {{"--format"}, "Error: --format needs files, trec or jsonl\n"},
  };
  for (const Case& c : cases) {
    RunResult result = split(dir.path(), c.arguments);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_FALSE(fileExists(dir.file("out")));
}

}  // namespace

}  // namespace toolchain
