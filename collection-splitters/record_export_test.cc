// The record files of cranfield_split and cisi_split: their bytes, and that
// tarnix reads them as the documents of the files form, so an index of the
// export ranks the queries exactly as an index of the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection-splitters/test_collection.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Documents whose texts try what a record could read differently from a
// file: quotes, a backslash, a tab, markup, a hyphenated compound, a
// document without title, an accented word in UTF-8 and a byte that is not
// UTF-8.
const char kDocuments[] =
    ".I 1\n.T\nboundary-layer flow\n.A\nx\n.B\ny\n.W\nthe \"boundary-layer\" flow over a plate\n"
    "with a\\b separation\tpoint .\n"
    ".I 2\n.T\n.W\nheat transfer in <b>laminar</b> flow , caf\xc3\xa9 style .\n"
    ".I 3\n.T\nsupersonic flow\n.W\nshock waves and heat transfer at m\xe9"
    "ach 3 .\n"
    ".I 17\n.T\nplate\n.W\nlaminar plate flow , boundary conditions .\n";
const char kQueries[] =
    ".I 001\n.W\nboundary layer flow over a plate .\n"
    ".I 002\n.W\nheat transfer in supersonic flow .\n";
const char kJudgments[] = "1 1 1\n1 17 2\n2 3 1\n2 2 3\n";

void writeCranfield(const std::string& directory) {
  writeFile(directory + "/cran.all.1400", kDocuments);
  writeFile(directory + "/cran.qry", kQueries);
  writeFile(directory + "/cranqrel", kJudgments);
}

TEST(RecordExportTest, WritesEachDocumentAsOneRecordOfItsFileText) {
  ScratchDir dir;
  writeCranfield(dir.file("cran"));
  struct FormatCase {
    const char* format;
    const char* file;
    std::string bytes;
  };
  const FormatCase kCases[] = {
      {"trec", "docs.trec",
       "<DOC>\n<DOCNO>1</DOCNO>\nboundary-layer flow\nthe \"boundary-layer\" flow over a plate\n"
       "with a\\b separation\tpoint .\n</DOC>\n"
       "<DOC>\n<DOCNO>2</DOCNO>\n\nheat transfer in <b>laminar</b> flow , caf\xc3\xa9 style .\n"
       "</DOC>\n"
       "<DOC>\n<DOCNO>3</DOCNO>\nsupersonic flow\nshock waves and heat transfer at m\xe9"
       "ach 3 .\n</DOC>\n"
       "<DOC>\n<DOCNO>17</DOCNO>\nplate\nlaminar plate flow , boundary conditions .\n</DOC>\n"},
      {"jsonl", "docs.jsonl",
       "{\"id\": \"1\", \"contents\": \"boundary-layer flow\\nthe \\\"boundary-layer\\\" flow over "
       "a plate\\nwith a\\\\b separation\\tpoint .\\n\"}\n"
       "{\"id\": \"2\", \"contents\": \"\\nheat transfer in <b>laminar</b> flow , caf\xc3\xa9 "
       "style .\\n\"}\n"
       "{\"id\": \"3\", \"contents\": \"supersonic flow\\nshock waves and heat transfer at "
       "m\\u00e9ach 3 .\\n\"}\n"
       "{\"id\": \"17\", \"contents\": \"plate\\nlaminar plate flow , boundary conditions .\\n\"}"
       "\n"},
  };
  for (const FormatCase& c : kCases) {
    SCOPED_TRACE(c.format);
    const std::string out = dir.file(std::string("out-") + c.format);
    RunResult run = runIn(dir.path(), programPath("cranfield_split"),
                          {"--format", c.format, dir.file("cran"), out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(readFile(out + "/" + c.file), c.bytes);
    // Today's files are written as without the option.
    EXPECT_EQ(readFile(out + "/docs/2"),
              "\nheat transfer in <b>laminar</b> flow , caf\xc3\xa9 style .\n");
    EXPECT_EQ(readFile(out + "/qrels"), "1 0 1 4\n1 0 17 3\n2 0 3 4\n2 0 2 2\n");
  }
  // --format files is the default: no record file.
  RunResult run = runIn(dir.path(), programPath("cranfield_split"),
                        {"--format", "files", dir.file("cran"), dir.file("plain")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fileExists(dir.file("plain/docs.trec")));
  EXPECT_FALSE(fileExists(dir.file("plain/docs.jsonl")));
}

// The same collection indexed from its files, its TREC records and its JSON
// lines: the same vocabulary and term weights, the same query vectors, the
// same run (its docnos are the documents' numbers either way) and so the
// same figures of evaluate.
TEST(RecordExportTest, AnIndexOfTheExportRanksAsAnIndexOfTheFiles) {
  ScratchDir dir;
  writeCranfield(dir.file("cran"));
  writeFile(dir.file("stop.txt"), "the a in at and of over with\n");
  for (const char* format : {"trec", "jsonl"}) {
    ASSERT_EQ(runIn(dir.path(), programPath("cranfield_split"),
                    {"--format", format, dir.file("cran"), dir.file("split")})
                  .status,
              0);
  }
  struct Outcome {
    std::string weights;
    std::string vectors;
    std::string run;
    std::string figures;
  };
  const auto rank = [&](const std::string& name, const std::vector<std::string>& formatOptions,
                        const std::string& documents) {
    const std::string root = dir.file(name);
    makeDir(root + "/work");
    std::vector<std::string> arguments = formatOptions;
    arguments.insert(arguments.end(),
                     {"--trace", "../index", documents, "none", dir.file("stop.txt"), "../w.txt"});
    RunResult built = runIn(root + "/work", programPath("tarnix"), arguments);
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(runIn(root + "/work", programPath("stopword"), {dir.file("stop.txt")}).status, 0);
    RunResult ranked = runIn(root + "/work", programPath("marlet"),
                             {"--rank", "10", "--score", "bm25", "--output", "../run.txt",
                              dir.file("split/queries"), "../index", "none", "1", "2"});
    EXPECT_EQ(ranked.status, 0) << ranked.err;
    RunResult evaluated = runIn(root + "/work", programPath("evaluate"),
                                {"-q", "../run.txt", dir.file("split/qrels")});
    EXPECT_EQ(evaluated.status, 0) << evaluated.err;
    return Outcome{readFile(root + "/w.txt"), readFile(root + "/index/queryvectors/vector.001"),
                   readFile(root + "/run.txt"), evaluated.out};
  };
  const Outcome files = rank("files", {}, dir.file("split/docs"));
  ASSERT_NE(files.run, "");
  ASSERT_NE(files.figures, "");
  const Outcome trec = rank("trec", {"--format", "trec"}, dir.file("split/docs.trec"));
  const Outcome jsonl = rank("jsonl", {"--format", "jsonl"}, dir.file("split/docs.jsonl"));
  for (const Outcome* records : {&trec, &jsonl}) {
    SCOPED_TRACE(records == &trec ? "trec" : "jsonl");
    EXPECT_EQ(records->weights, files.weights);
    EXPECT_EQ(records->vectors, files.vectors);
    EXPECT_EQ(records->run, files.run);
    EXPECT_EQ(records->figures, files.figures);
  }
}

// A text that would end or split its TREC record is refused before anything
// is written; the JSON lines hold any text.
TEST(RecordExportTest, ATextThatWouldSplitItsTrecRecordIsRefused) {
  for (const char* marker : {"<DOC>", "</DOC>"}) {
    SCOPED_TRACE(marker);
    TestCollection collection;
    collection.documents.push_back({1, "", "plain text\n"});
    collection.documents.push_back({5, "", std::string("a line with ") + marker + " inside\n"});
    ScratchDir dir;
    expectFatal([&] { collection.write(dir.file("out"), TestCollection::Export::kTrec); },
                ConsoleStream::kStderr,
                std::string("Error: document 5 holds '") + marker +
                    "', which would end or split its TREC record\n",
                1);
    EXPECT_FALSE(fileExists(dir.file("out")));
    EXPECT_NE(collection.recordFile(TestCollection::Export::kJsonl).find(marker),
              std::string::npos);
  }
}

}  // namespace

}  // namespace toolchain
