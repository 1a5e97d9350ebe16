#include "collection-splitters/cisi_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/collection_faults.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// A tiny collection in the three traditional files, with CR LF line ends as
// the real one has. Document 2 carries the rare fields and a marker with a
// trailing blank; query 2 has a title, authors and a source as the later
// queries of the collection do; the pair 1 2 is listed twice.
const char kDocuments[] =
    ".I 1\r\n"
    ".T\r\n"
    "Dewey classification\r\n"
    ".A\r\n"
    "Comaromi, J.P.\r\n"
    ".W\r\n"
    "   A history of the\r\n"
    "classification.\r\n"
    ".X\r\n"
    "1\t5\t1\r\n"
    ".I 2\r\n"
    ".T \r\n"
    "Use of libraries\r\n"
    ".B\r\n"
    "source\r\n"
    ".K\r\n"
    "keywords\r\n"
    ".W\r\n"
    "Acts of use.\r\n"
    ".C\r\n"
    "comments\r\n"
    ".X\r\n"
    "2\t1\t2\r\n";
const char kQueries[] =
    ".I 1\r\n"
    ".W\r\n"
    "What is classification?\r\n"
    ".I 2\r\n"
    ".T\r\n"
    "Library networks\r\n"
    ".A\r\n"
    "Avram, H.D.\r\n"
    ".W\r\n"
    "    Bibliographic control.\r\n"
    ".B\r\n"
    "(JASIS, 1980)\r\n"
    "\r\n";
const char kJudgments[] =
    "1\t1\t0\t0.000000\r\n"
    "1\t2\t0\t0.000000\r\n"
    "2     2 0 0.000000\r\n"
    "1\t2\t0\t0.000000\r\n";

void writeCollection(const std::string& directory) {
  writeFile(directory + "/CISI.ALL", kDocuments);
  writeFile(directory + "/CISI.QRY", kQueries);
  writeFile(directory + "/CISI.REL", kJudgments);
}

RunResult split(const std::string& workdir, const std::vector<std::string>& arguments) {
  return runIn(workdir, programPath("cisi_split"), arguments);
}

TEST(CisiSplitTest, WritesTitlesAndTextsOfDocumentsAndQueries) {
  ScratchDir dir;
  writeCollection(dir.file("cisi"));
  const std::string out = dir.file("out");
  RunResult result = split(dir.path(), {dir.file("cisi"), out});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");

  EXPECT_EQ(readFile(out + "/docs/1"),
            "Dewey classification\n   A history of the\nclassification.\n");
  EXPECT_EQ(readFile(out + "/docs/2"), "Use of libraries\nActs of use.\n");
  EXPECT_EQ(readFile(out + "/queries/1"), "What is classification?\n");
  EXPECT_EQ(readFile(out + "/queries/2"), "Library networks\n    Bibliographic control.\n");
  EXPECT_EQ(readFile(out + "/qrels"), "1 0 1 1\n1 0 2 1\n2 0 2 1\n");
}

TEST(CisiSplitTest, FaultsAreReportedBeforeAnythingIsWritten) {
  static const CollectionFault kCases[] = {
      {"CISI.ALL", ".I 1\nt\n", ":2: text outside the .T, .A, .B, .K, .C, .W and .X fields\n"},
      {"CISI.ALL", ".I 1\n.W\nt\n.I 2\n.I 1\n", ":5: document 1 appears twice\n"},
      {"CISI.QRY", ".I x\n.W\nq\n", ":1: no query number on the .I line\n"},
      {"CISI.QRY", ".I 1\n.W\nq\n.I 1\n", ":4: query 1 appears twice\n"},
      {"CISI.REL", "1 1 0\n", ":1: malformed judgement line\n"},
      {"CISI.REL", "3 1 0 0.0\n", ":1: no query 3\n"},
      {"CISI.REL", "1 3 0 0.0\n", ":1: no document 3\n"},
  };
  expectFaultsRefusedBeforeWriting("cisi_split", writeCollection, kCases);
}

}  // namespace

}  // namespace toolchain
