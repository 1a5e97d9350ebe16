// End-to-end tests of tarnix, run as a user runs it: in a scratch working
// directory, with the stopword program beside tarnix in the build's program
// folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "index-directory/index_directory.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/document_index.h"
#include "index-model/term_trie.h"
#include "index-model/vocabulary_file.h"
#include "test-support/output_checks.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"
#include "test-support/vector_dump.h"

namespace toolchain {

namespace {

const char kUsage[] = "Orvane.exe pathOne pathTwo stopwordFile outPutPath\n";
const char kWarning[] = "warning : Invalid Stopword file. Continuing without stopword removal.";
const char kBothNone[] = "ERROR : Both paths cannot be none/invalid. Exiting.\n";

RunResult tarnix(const std::string& workingDirectory, const std::vector<std::string>& arguments) {
  return runIn(workingDirectory, programPath("tarnix"), arguments);
}

// A pipeline sandbox (its working directory "work" and collection folder
// "docs"), a stopword list holding "the" and the collection below.
class TarnixTest : public ::testing::Test {
 protected:
  void SetUp() override { sandbox_.write("stopwords.txt", "the\n"); }
  std::string work() const { return sandbox_.path("work"); }
  std::string stopwords() const { return sandbox_.path("stopwords.txt"); }
  std::string weights() const { return sandbox_.path("weights.txt"); }
  std::string docs() const { return sandbox_.path("docs"); }
  void writeCollection() {
    writeFile(docs() + "/a", "The cats and/or dogs");
    writeFile(docs() + "/b", "cat and or dog dog");
    writeFile(docs() + "/c", "Bird.");
  }
  bool scratchFilesGone() const {
    return !fileExists(work() + "/tempmodel.txt") && !fileExists(work() + "/hashed.dat");
  }

  PipelineSandbox sandbox_;
};

// The term weight file of the collection above, derived from the formulas.
//
// Pass 1 (stopword "the" removed, stems): a = cat and/or dog; b = cat and or
// dog dog; c = bird. Terms in preorder: and 0, and/or 1, bird 2, cat 3,
// dog 4, or 5 (termCount 6); occurrences 1, 1, 1, 2, 3, 1.
//
// Pass 2: in b the window "and or" has the key of "and/or" and becomes a
// phrase token; in c the one-token window "bird" is found and appended, so
// row c holds bird with count 2. Rows (termId x count): a = 1x1 3x1 4x1,
// length 3; b = 0x1 1x1p 3x1 4x2 5x1, length 6; c = 2x2, length 2.
//
// Context lengths: and 6, and/or 9, bird 2, cat 9, dog 9, or 6.
// Threshold int(6 * 0.15) = 0, so every term is a candidate and the
// selected terms are or (5), dog (4), cat (3), with p = 6/6 = 1,
// 9/6 = 1.5, 1.5. Co-occurrences: with or only row b; with dog and with cat
// rows a and b.
// - and, or (cl 6): or 1 row, expected 6: (1-6)^2/6 = 4.16667; dog and cat
//   1 row, expected 9: 64/9 = 7.11111; weight 4.16667 + 2 * 7.11111 -
//   7.11111 = 11.2778.
// - and/or, cat, dog (cl 9): or 1 row, expected 9: 7.11111; dog and cat 2
//   rows, expected 13.5: 11.5^2/13.5 = 9.7963; weight 7.11111 + 9.7963 =
//   16.9074.
// - bird shares no row with a selected term: 0.
const char kCollectionWeights[] =
    "and 11.2778\n"
    "and/or 16.9074\n"
    "bird 0\n"
    "cat 16.9074\n"
    "dog 16.9074\n"
    "or 11.2778\n";

TEST_F(TarnixTest, WritesTheTermWeightsDerivedByHand) {
  writeCollection();
  RunResult run = tarnix(work(), {docs(), "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Off a terminal the summary holds no time, so a log of it is the same
  // every run.
  EXPECT_EQ(run.err, "tarnix: 3 documents, 0.0 MB, 6 terms; term weights in " + weights() + "\n");
  EXPECT_EQ(readFile(weights()), kCollectionWeights);
  EXPECT_TRUE(scratchFilesGone());
  // "None" differs from the keyword: it is a (missing) directory.
  RunResult named = tarnix(work(), {"None", docs() + "/", stopwords(), weights()});
  EXPECT_EQ(named.status, 0);
  // It is reported once, at the start, and left out of both passes.
  EXPECT_EQ(named.out, "Invalid File Handle. GetLastError reports 2\n");
  EXPECT_EQ(withoutBuildSummary(named.err),
            "tarnix: cannot read directory 'None': No such file or directory\n");
  EXPECT_EQ(readFile(weights()), kCollectionWeights);
}

TEST_F(TarnixTest, TraceWritesAnIndexDirectoryTheLoadersRead) {
  writeCollection();
  std::string trace = sandbox_.path("index/deeper");
  RunResult run = tarnix(work(), {"--trace", trace, docs(), "none", stopwords(), weights()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(weights()), kCollectionWeights);
  EXPECT_TRUE(scratchFilesGone());
  EXPECT_TRUE(std::filesystem::is_directory(IndexDirectory(trace).queryVectorsFolder()));

  auto vocabulary = std::make_unique<TermTrie>();
  VocabularyFile::read(IndexDirectory(trace).docsFile(kVocabularyFile), *vocabulary);
  struct TermCase {
    const char* text;
    int32_t termId;
    int32_t contextLength;
    bool selected;
  };
  static const TermCase kTerms[] = {{"and", 0, 6, false},  {"and/or", 1, 9, false},
                                    {"bird", 2, 2, false}, {"cat", 3, 9, true},
                                    {"dog", 4, 9, true},   {"or", 5, 6, true}};
  for (const TermCase& c : kTerms) {
    const TermRecord* record = vocabulary->findTerm(c.text);
    ASSERT_NE(record, nullptr) << c.text;
    EXPECT_EQ(record->termId, c.termId);
    EXPECT_EQ(record->contextLength, c.contextLength);
    EXPECT_EQ(record->selected, c.selected) << c.text;
  }

  auto documents = std::make_unique<DocumentIndex>();
  documents->loadDocumentIndex(IndexDirectory(trace).docsFile(kDocumentIndexFile));
  auto matrix = std::make_unique<DocTermMatrix>();
  EXPECT_EQ(matrix->readMatrix(IndexDirectory(trace).docsFile(kModelFile)), 3);
  struct RowCase {
    const char* name;
    const char* entries;
  };
  static const RowCase kRows[] = {
      {"a", "1x1 3x1 4x1"}, {"b", "0x1 1x1p 3x1 4x2 5x1"}, {"c", "2x2"}};
  for (const RowCase& c : kRows) {
    int slot = documents->lookupDocument((std::filesystem::path(docs()) / c.name).string());
    ASSERT_GE(slot, 0) << c.name;
    EXPECT_EQ(dumpEntries(matrix->row(slot)), c.entries) << c.name;
  }
  // Row c holds one term: its weight is normalised to 1.
  int c = documents->lookupDocument(docs() + "/c");
  ASSERT_TRUE(matrix->first(c));
  EXPECT_EQ(matrix->currentWeight(c), 1.0f);
}

TEST_F(TarnixTest, WrongArgumentCountsPrintTheUsageLine) {
  static const std::vector<std::string> kCases[] = {
      {"a", "b", "c"},
      {"a", "b", "c", "d", "e"},
      {},
      {"--trace", "dir", "a", "b", "c"},
      {"--jobs", "2", "--trace", "dir", "a", "b", "c"},
      {"a", "b", "c", "d", "--jobs", "2"},
      {"--trace"}};
  for (const std::vector<std::string>& arguments : kCases) {
    RunResult run = runIn(work(), programPath("tarnix"), arguments, "tx");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("Usage: tx") + kUsage + "Try 'tx --help'.\n");
  }
  // --jobs needs a count from 1 on.
  static const std::vector<std::string> kJobCases[] = {
      {"--jobs", "0", "a", "b", "c", "d"},
      {"--trace", "dir", "--jobs", "x2", "a", "b", "c", "d"},
      {"--jobs"}};
  for (const std::vector<std::string>& arguments : kJobCases) {
    RunResult run = runIn(work(), programPath("tarnix"), arguments, "tx");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(
        run.err.starts_with("Error: --jobs needs a positive integer\n"
                            "tarnix: --jobs takes a whole number from 1 to 1024, "))
        << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(work()));
}

TEST_F(TarnixTest, HelpMentionsTheTraceOption) {
  RunResult run = tarnix(work(), {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--trace DIR"), std::string::npos);
  EXPECT_NE(run.out.find("--jobs N"), std::string::npos);
  EXPECT_EQ(run.err, "");
  // --help among the options answers too.
  EXPECT_EQ(tarnix(work(), {"--jobs", "3", "--help"}).out, run.out);
}

TEST_F(TarnixTest, BothDirectoriesNoneIsAnError) {
  RunResult run = tarnix(work(), {"none", "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kBothNone);
  // The stopword list is tested first, so its warning comes before.
  RunResult warned = tarnix(work(), {"none", "none", sandbox_.path("missing"), weights()});
  EXPECT_EQ(warned.status, 1);
  EXPECT_EQ(warned.out, std::string(kWarning) + kBothNone);
  EXPECT_TRUE(std::filesystem::is_empty(work()));
  EXPECT_FALSE(fileExists(weights()));
}

TEST_F(TarnixTest, UnreadableStopwordListIndexesStopwordsWithoutTheChild) {
  writeFile(docs() + "/a", "the cat");
  writeFile(docs() + "/b", "the dog");
  for (const std::string& list : {sandbox_.path("missing"), docs()}) {
    RunResult run = tarnix(work(), {docs(), "none", list, weights()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kWarning);
    // "the" is a term: cl 4, the others 2; selected the, dog, cat with
    // p = 4/3, 2/3, 2/3. cat: (1-8/3)^2/(8/3) = 1.04167 (the) and
    // (1-4/3)^2/(4/3) = 0.0833333 (cat): weight 0.0833333. the:
    // (2-16/3)^2/(16/3) = 2.08333, then 1.04167 twice: weight 2.08333. In
    // single precision cat's sum 1.125 rounds up by one unit, so its weight
    // prints as 0.0833334.
    EXPECT_EQ(readFile(weights()), "cat 0.0833334\ndog 0.0833334\nthe 2.08333\n");
    EXPECT_TRUE(std::filesystem::is_empty(work()));
  }
}

TEST_F(TarnixTest, HashedFileThisRunDidNotMakeSurvives) {
  writeFile(docs() + "/a", "cat");
  writeFile(work() + "/hashed.dat", "kept");
  RunResult run = tarnix(work(), {docs(), "none", sandbox_.path("missing"), weights()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(work() + "/hashed.dat"), "kept");
  EXPECT_FALSE(fileExists(work() + "/tempmodel.txt"));
}

TEST_F(TarnixTest, EmptyDirectoryGivesAnEmptyTermWeightFile) {
  makeDir(docs());
  RunResult run = tarnix(work(), {"none", docs(), stopwords(), weights()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(fileExists(weights()));
  EXPECT_EQ(readFile(weights()), "");
  EXPECT_TRUE(scratchFilesGone());
}

TEST_F(TarnixTest, OneFileCollectionKeepsZeroRowWeightsWithoutNan) {
  writeFile(docs() + "/only", "cat dog dog");
  std::string trace = sandbox_.path("trace");
  RunResult run = tarnix(work(), {"--trace", trace, docs(), "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 0) << run.err;
  // Both terms have cl 3 and p 1.5, expected 4.5: (1-4.5)^2/4.5 = 2.72222
  // for each selected term, so the weight is 2.72222.
  EXPECT_EQ(readFile(weights()), "cat 2.72222\ndog 2.72222\n");
  std::string model = readFile(IndexDirectory(trace).docsFile(kModelFile));
  EXPECT_NE(model.find(" 0 1 0 1  0  1 2 0 1  0  \n"), std::string::npos) << model;
  EXPECT_EQ(model.find("nan"), std::string::npos);
}

TEST_F(TarnixTest, SameDirectoryTwiceCountsIntoTheFirstSlot) {
  writeFile(docs() + "/a", "cat dog");
  writeFile(docs() + "/b", "cat");
  std::string trace = sandbox_.path("trace");
  RunResult run = tarnix(work(), {"--trace", trace, docs(), docs(), stopwords(), weights()});
  ASSERT_EQ(run.status, 0) << run.err;
  // b's one token also comes back as a phrase token, so each visit counts
  // cat twice there. Rows a (cat 2, dog 2) and b (cat 4): cl cat 8, dog 4;
  // p 4 and 2. cat: (1-16)^2/16 = 14.0625 (dog) and (2-32)^2/32 = 28.125
  // (cat); dog: (1-8)^2/8 = 6.125 (dog) and (1-16)^2/16 = 14.0625 (cat).
  EXPECT_EQ(readFile(weights()), "cat 14.0625\ndog 6.125\n");
  auto documents = std::make_unique<DocumentIndex>();
  documents->loadDocumentIndex(IndexDirectory(trace).docsFile(kDocumentIndexFile));
  auto matrix = std::make_unique<DocTermMatrix>();
  // Four slots are taken, but pass 2 finds the first slot of each path.
  EXPECT_EQ(matrix->readMatrix(IndexDirectory(trace).docsFile(kModelFile)), 2);
  EXPECT_EQ(dumpEntries(matrix->row(documents->lookupDocument(docs() + "/a"))), "0x2 1x2");
  EXPECT_EQ(dumpEntries(matrix->row(documents->lookupDocument(docs() + "/b"))), "0x4");
  EXPECT_EQ(readFile(IndexDirectory(trace).docsFile(kModelFile)).find("nan"), std::string::npos);
}

TEST_F(TarnixTest, WalksNestedTreesPastFifosAndLinkLoops) {
  writeFile(docs() + "/top", "cat");
  writeFile(docs() + "/sub/deeper/leaf", "dog");
  ASSERT_EQ(mkfifo((docs() + "/sub/pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("..", (docs() + "/sub/loop").c_str()), 0);
  RunResult run = tarnix(work(), {docs() + "/", "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Invalid File Handle. GetLastError reports 20\n"
            "Invalid File Handle. GetLastError reports 20\n");
  // Two one-term documents: each term's only chi-square value is with
  // itself, and sum less max is 0.
  EXPECT_EQ(readFile(weights()), "cat 0\ndog 0\n");
}

TEST_F(TarnixTest, StopwordListPathIsNeverAShellCommand) {
  writeFile(docs() + "/a", "the cat");
  writeFile(docs() + "/b", "dog");
  std::string list = sandbox_.path("list; touch pwned");
  writeFile(list, "the\n");
  RunResult run = tarnix(work(), {docs(), "none", list, weights()});
  EXPECT_EQ(run.status, 0) << run.err;
  // "the" was removed; cat and dog alone give weight 0 (see the walk test).
  EXPECT_EQ(readFile(weights()), "cat 0\ndog 0\n");
  EXPECT_FALSE(fileExists(work() + "/pwned"));
  EXPECT_FALSE(fileExists(sandbox_.path("pwned")));
  EXPECT_TRUE(scratchFilesGone());
}

TEST_F(TarnixTest, FailingStopwordProgramEndsTheRun) {
  // A copy of tarnix whose neighbouring "stopword" fails.
  std::string bin = sandbox_.path("bin");
  makeDir(bin);
  std::filesystem::copy_file(programPath("tarnix"), bin + "/tarnix");
  writeFile(bin + "/stopword", "#!/bin/sh\nexit 3\n");
  chmod((bin + "/stopword").c_str(), 0755);
  writeFile(docs() + "/a", "cat");
  RunResult run = runIn(work(), bin + "/tarnix", {docs(), "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: the stopword program failed\ntarnix: '" + bin +
                         "/stopword' ended with status 3\n");
  EXPECT_FALSE(fileExists(weights()));
  // What the program says on standard error follows tarnix's own line.
  writeFile(bin + "/stopword", "#!/bin/sh\necho 'stopword: it went wrong' >&2\nexit 1\n");
  run = runIn(work(), bin + "/tarnix", {docs(), "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: the stopword program failed\nstopword: it went wrong\n");
}

TEST_F(TarnixTest, TraceFailures) {
  writeFile(docs() + "/a", "cat");
  writeFile(sandbox_.path("plain"), "x");
  std::string bad = sandbox_.path("plain/trace");
  RunResult run = tarnix(work(), {"--trace", bad, docs(), "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: unable to create directory '" + bad + "'\n");
  EXPECT_TRUE(std::filesystem::is_empty(work()));
  EXPECT_FALSE(fileExists(weights()));

  // The index files are written into a new folder that replaces DIR/docs
  // whole: what stood in the old one (here a directory in the place of the
  // vocabulary) does not hold the build back.
  std::string blocked = sandbox_.path("blocked");
  makeDir(IndexDirectory(blocked).docsFile(kVocabularyFile));
  RunResult replaced = tarnix(work(), {"--trace", blocked, docs(), "none", stopwords(), weights()});
  EXPECT_EQ(replaced.status, 0) << replaced.out << replaced.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(IndexDirectory(blocked).docsFile(kVocabularyFile)));
  std::string longName =
      (std::filesystem::path(docs()) / std::string(101 - docs().size(), 'x')).string();
  writeFile(longName, "dog");
  ASSERT_EQ(longName.size(), 102u);
  // With --trace a path longer than a docindex slot makes the build a
  // shard build (--shard-size auto), said once; the long path is kept whole.
  // The shard build ends with the summary line as the single build does.
  RunResult tooLong =
      tarnix(work(), {"--trace", sandbox_.path("trace"), docs(), "none", stopwords(), weights()});
  EXPECT_EQ(tooLong.status, 0);
  EXPECT_EQ(tooLong.err,
            "tarnix: the collection does not fit one document index (30011 documents, 100-byte "
            "names): 2 documents in 1 shard (--shard-size auto)\n"
            "tarnix: 2 documents, 0.0 MB, 2 terms; index in " +
                sandbox_.path("trace") + ", 1 shard\n");
  EXPECT_TRUE(fileExists(sandbox_.path("trace/shards")));
  EXPECT_NE(readFile(sandbox_.path("trace/docs/longpaths")).find(longName), std::string::npos);
  // Without the option the same collection is indexed.
  EXPECT_EQ(tarnix(work(), {docs(), "none", stopwords(), weights()}).status, 0);
}

TEST_F(TarnixTest, ProgressLineEveryHundredFilesOfPassTwo) {
  for (int i = 0; i < 250; ++i) writeFile(docs() + "/f" + std::to_string(i), "cat");
  RunResult run = tarnix(work(), {docs(), "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\r*** 100 documents done ***\r*** 200 documents done ***");
}

}  // namespace

namespace {

// The record options' mistakes, and a repeated id refused or, with
// --skip-duplicates, left out and counted.
TEST_F(TarnixTest, RecordOptionsAndRepeatedIds) {
  writeFile(docs() + "/a.tsv", "x1\tcat dog\nx2\tbird\n");
  writeFile(docs() + "/b.tsv", "x3\tdog\nx1\tcat again\nx2\tmore\n");
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string err;
  } cases[] = {
      {{"--format", "csv"}, 1, "Error: --format needs files, trec, jsonl or tsv\n"},
      {{"--fields", "2"},
       1,
       "Error: --fields, --id-field and --skip-duplicates need --format trec, jsonl or tsv\n"},
      {{"--format", "tsv", "--id-field", "key"}, 1, "Error: --id-field needs --format jsonl\n"},
      {{"--format", "tsv", "--fields", "text"},
       1,
       "Error: --fields with --format tsv needs column numbers (the id is 1)\n"},
      {{"--format", "jsonl", "--fields", ","}, 1, "Error: --fields needs a name\n"},
      {{"--title-field", "t"},
       1,
       "Error: --title-field needs --format trec or jsonl (--title-column for tsv)\n"},
      {{"--format", "tsv", "--title-field", "t"},
       1,
       "Error: --title-field needs --format trec or jsonl (--title-column for tsv)\n"},
      {{"--format", "jsonl", "--title-column", "3"},
       1,
       "Error: --title-column needs --format tsv (--title-field for trec, jsonl)\n"},
      {{"--format", "tsv", "--title-column", "1"},
       1,
       "Error: --title-column needs a column number from 2 (the id is 1)\n"},
      {{"--format", "jsonl", "--title-field", ""}, 1, "Error: --title-field needs a name\n"},
      {{"--format", "tsv"},
       1,
       "Error: duplicate record id 'x1' in '" + docs() + "/b.tsv' at line 2\n"},
      {{"--format", "tsv", "--skip-duplicates"},
       0,
       "tarnix: 2 records with a repeated id left out (--skip-duplicates)\n"},
      {{"--format", "tsv", "--skip-duplicates", "--shard-size", "2"},
       0,
       "tarnix: 2 records with a repeated id left out (--skip-duplicates)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(),
                     {"--trace", sandbox_.path("trace"), docs(), "none", stopwords(), weights()});
    RunResult run = tarnix(work(), arguments);
    EXPECT_EQ(run.status, c.status) << c.options[0] << run.err;
    EXPECT_EQ(withoutBuildSummary(run.err), c.err) << c.options[0];
    if (c.status == 0) {
      // The first record of each id is the one indexed.
      EXPECT_EQ(readFile(weights()).find("again"), std::string::npos);
      EXPECT_NE(readFile(weights()).find("bird"), std::string::npos);
    } else {
      EXPECT_FALSE(fileExists(weights()));
    }
  }
}

}  // namespace

namespace {

// In the files format a compressed file is one document of its
// decompressed bytes, named by its path: the weights are those of the
// plain files.
TEST_F(TarnixTest, CompressedFilesAreIndexedDecompressed) {
  writeCollection();
  ASSERT_EQ(tarnix(work(), {docs(), "none", stopwords(), weights()}).status, 0);
  const std::string plain = readFile(weights());
  ASSERT_EQ(std::system(("gzip " + docs() + "/a && zstd -q --rm " + docs() + "/b").c_str()), 0);
  RunResult run =
      tarnix(work(), {"--trace", sandbox_.path("trace"), docs(), "none", stopwords(), weights()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(weights()), plain);
  EXPECT_NE(readFile(sandbox_.path("trace/docs/docindex")).find(docs() + "/a.gz"),
            std::string::npos);
  EXPECT_NE(readFile(sandbox_.path("trace/docs/records")).find(docs() + "/b.zst"),
            std::string::npos);
  // The summary counts the inflated bytes and the compressed files' own.
  EXPECT_NE(run.err.find("3 documents, 0.0 MB (0.0 MB compressed), 6 terms; index in "),
            std::string::npos)
      << run.err;
}

// A collection root that is one regular file is a collection of that file,
// in every format, in one index and in shards; a missing root is still
// refused with the walker's line.
TEST_F(TarnixTest, AFileGivenAsTheCollectionIsIndexed) {
  writeFile(docs() + "/all.jsonl",
            "{\"id\": \"a\", \"contents\": \"The cats and/or dogs\"}\n"
            "{\"id\": \"b\", \"contents\": \"cat and or dog dog\"}\n"
            "{\"id\": \"c\", \"contents\": \"Bird.\"}\n");
  ASSERT_EQ(std::system(("gzip -k " + docs() + "/all.jsonl").c_str()), 0);
  struct Case {
    std::vector<std::string> options;
    std::string root;
  } cases[] = {
      {{"--format", "jsonl"}, docs() + "/all.jsonl.gz"},
      {{"--format", "jsonl", "--trace", sandbox_.path("trace")}, docs() + "/all.jsonl"},
      {{"--format", "jsonl", "--trace", sandbox_.path("shards"), "--shard-size", "2"},
       docs() + "/all.jsonl.gz"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {c.root, "none", stopwords(), weights()});
    RunResult run = tarnix(work(), arguments);
    EXPECT_EQ(run.status, 0) << c.root << run.out << run.err;
    EXPECT_EQ(run.out, "") << c.root;
    EXPECT_EQ(readFile(weights()), kCollectionWeights) << c.root;
  }
  // The files format: the file is one document named by its path as given.
  writeFile(docs() + "/one.txt", "lone bird\n");
  RunResult single = tarnix(work(), {"--trace", sandbox_.path("single"), docs() + "/one.txt",
                                     "none", stopwords(), weights()});
  EXPECT_EQ(single.status, 0) << single.out << single.err;
  EXPECT_NE(readFile(sandbox_.path("single/docs/docindex")).find(docs() + "/one.txt"),
            std::string::npos);
  EXPECT_NE(readFile(weights()).find("bird "), std::string::npos);

  RunResult missing = tarnix(work(), {docs() + "/absent.jsonl", "none", stopwords(), weights()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Invalid File Handle. GetLastError reports 2\n" + std::string(kBothNone));
}

// A TSV record longer than the bound tarnix holds in memory is read in
// pieces and indexes as the same text in a file does, with --jobs too.
TEST_F(TarnixTest, ALongRecordIndexesLikeAFile) {
  std::string longText;
  for (int i = 0; longText.size() < (size_t{17} << 20); ++i) {
    longText += "cat dog w" + std::to_string(i % 5000) + " ";
  }
  writeFile(sandbox_.path("files/a"), "The cats and/or dogs");
  writeFile(sandbox_.path("files/long"), longText);
  writeFile(sandbox_.path("files/z"), "Bird.");
  ASSERT_EQ(tarnix(work(), {sandbox_.path("files"), "none", stopwords(), weights()}).status, 0);
  const std::string fromFiles = readFile(weights());
  writeFile(docs() + "/r.tsv", "a\tThe cats and/or dogs\nlong\t" + longText + "\nz\tBird.\n");
  for (const char* jobs : {"1", "3"}) {
    RunResult run =
        tarnix(work(), {"--format", "tsv", "--jobs", jobs, "--trace", sandbox_.path("trace"),
                        docs(), "none", stopwords(), weights()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(weights()), fromFiles) << jobs;
  }
}

// --fields that no record holds is refused instead of indexing empty
// documents; --id-field that no record holds is refused at the first record.
TEST_F(TarnixTest, FieldsThatNameNothingAreRefused) {
  writeFile(docs() + "/a.jsonl", "{\"id\": \"a\", \"contents\": \"cat\"}\n");
  writeFile(docs() + "/b.jsonl", "{\"id\": \"b\", \"contents\": \"dog\"}\n");
  struct Case {
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {{"--format", "jsonl", "--fields", "body,head"},
       "Error: --fields body,head names nothing the records hold\n"},
      {{"--format", "jsonl", "--fields", "body", "--trace", sandbox_.path("t"), "--shard-size",
        "1"},
       "Error: --fields body names nothing the records hold\n"},
      {{"--format", "jsonl", "--id-field", "key"},
       "Error: malformed record in '" + docs() + "/a.jsonl' at line 1: no id \"key\"\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {docs(), "none", stopwords(), weights()});
    RunResult run = tarnix(work(), arguments);
    EXPECT_EQ(run.status, 1) << c.options[2];
    EXPECT_EQ(run.err, c.err) << c.options[2];
    EXPECT_FALSE(fileExists(weights())) << c.options[2];
  }
  // A field that some record holds is enough.
  writeFile(docs() + "/c.jsonl", "{\"id\": \"c\", \"body\": \"bird\"}\n");
  RunResult some = tarnix(
      work(), {"--format", "jsonl", "--fields", "body", docs(), "none", stopwords(), weights()});
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_NE(readFile(weights()).find("bird "), std::string::npos);
}

// The bytes read from `path` in the system calls an strace log of
// openat, read and close (with -f) records.
int64_t bytesReadFrom(const std::string& log, const std::string& path) {
  std::istringstream lines(log);
  std::string line;
  std::map<int, bool> open;             // descriptors that are `path`
  std::map<std::string, int> pending;   // a thread's unfinished read
  std::map<std::string, bool> opening;  // a thread's unfinished openat of `path`
  int64_t bytes = 0;
  auto resultOf = [](const std::string& text) {
    const size_t equals = text.rfind(") = ");
    return equals == std::string::npos ? -1 : std::atoll(text.c_str() + equals + 4);
  };
  while (std::getline(lines, line)) {
    const std::string pid = line.substr(0, line.find(' '));
    if (line.find("openat(") != std::string::npos &&
        line.find("\"" + path + "\"") != std::string::npos) {
      if (line.find("<unfinished ...>") != std::string::npos) {
        opening[pid] = true;
        continue;
      }
      const int64_t fd = resultOf(line);
      if (fd >= 0) open[static_cast<int>(fd)] = true;
    } else if (line.find("<... openat resumed>") != std::string::npos) {
      if (opening.erase(pid) > 0 && resultOf(line) >= 0) {
        open[static_cast<int>(resultOf(line))] = true;
      }
    } else if (line.find(" close(") != std::string::npos) {
      open.erase(std::atoi(line.c_str() + line.find(" close(") + 7));
    } else if (line.find("<... read resumed>") != std::string::npos) {
      auto found = pending.find(pid);
      if (found != pending.end() && open.contains(found->second)) {
        bytes += std::max<int64_t>(resultOf(line), 0);
      }
      pending.erase(pid);
    } else if (line.find(" read(") != std::string::npos) {
      const int fd = std::atoi(line.c_str() + line.find(" read(") + 6);
      if (line.find("<unfinished ...>") != std::string::npos) {
        pending[pid] = fd;
      } else if (open.contains(fd)) {
        bytes += std::max<int64_t>(resultOf(line), 0);
      }
    }
  }
  return bytes;
}

// The files below `folder` that a log of strace -f -e trace=openat shows
// opened for reading (read only or read and write), with no folder and no
// lock file among them. A call that another thread interrupted in the log
// counts once it is resumed with a descriptor.
std::vector<std::string> openedForReading(const std::string& log, const std::string& folder) {
  std::istringstream lines(log);
  std::string line;
  std::vector<std::string> paths;
  std::map<std::string, std::string> pending;  // a thread's unfinished openat
  auto opened = [](const std::string& text) {
    const size_t equals = text.rfind(") = ");
    return equals != std::string::npos && std::atoll(text.c_str() + equals + 4) >= 0;
  };
  while (std::getline(lines, line)) {
    const std::string pid = line.substr(0, line.find(' '));
    if (line.find("<... openat resumed>") != std::string::npos) {
      auto found = pending.find(pid);
      if (found != pending.end() && opened(line)) paths.push_back(found->second);
      pending.erase(pid);
      continue;
    }
    const size_t quote = line.find("\"" + folder + "/");
    if (line.find("openat(") == std::string::npos || quote == std::string::npos) continue;
    const bool reads =
        line.find("O_RDONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos;
    const std::string path = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
    if (!reads || line.find("O_DIRECTORY") != std::string::npos ||
        path.ends_with(std::string("/") + kWriterLockFile)) {
      continue;
    }
    if (line.find("<unfinished ...>") != std::string::npos) {
      pending[pid] = path;
    } else if (opened(line)) {
      paths.push_back(path);
    }
  }
  return paths;
}

// A build takes the measures of its files for the build record, and the
// samples the binary files carry, as it writes them: no file of the index
// is opened for reading, by one document index or by shards (several, and
// one whose files join DIR/docs), with a long path's file among them.
TEST_F(TarnixTest, TracedBuildOpensNoIndexFileForReading) {
  if (!fileExists("/usr/bin/strace")) GTEST_SKIP() << "no strace";
  writeCollection();
  struct Case {
    const char* label;
    std::vector<std::string> options;
    bool longPath;  // a path no docindex slot holds, in a longpaths file
  };
  const Case kCases[] = {
      {"one index", {}, false},
      {"shards", {"--shard-size", "2"}, true},
      {"one shard", {"--shard-size", "30011"}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    if (c.longPath) writeFile(docs() + "/long/" + std::string(120, 'x'), "cat bird");
    const std::string trace = sandbox_.path("trace-" + std::to_string(&c - kCases));
    const std::string log = sandbox_.path("opens.log");
    std::vector<std::string> arguments = {
        "-f", "-o", log, "-e", "trace=openat", programPath("tarnix"), "--trace", trace};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {docs(), "none", stopwords(), weights()});
    RunResult run = runIn(work(), "/usr/bin/strace", arguments);
    if (run.status != 0 && !fileExists(IndexDirectory(trace).docsFile(kLexiconFile))) {
      GTEST_SKIP() << "strace cannot trace here: " << run.err;
    }
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(fileExists(IndexDirectory(trace).shardManifest()), !c.options.empty());
    EXPECT_EQ(openedForReading(readFile(log), trace), std::vector<std::string>{});
  }
}

// A record collection is read by the two passes only. One that fits one
// document index: the decision that it fits is made as pass 1 reads it,
// also on a terminal, where pass 1 draws its live progress line. One in
// shards, plain or compressed: pass 1 cuts it as it reads, and each pass
// hands the shards their records from one reading of the file.
TEST_F(TarnixTest, TracedRecordCollectionIsReadAtMostTwice) {
  if (!fileExists("/usr/bin/strace")) GTEST_SKIP() << "no strace";
  std::string tsv;
  std::string jsonl;
  for (int i = 0; i < 1500; ++i) {
    const std::string text = "cats and dogs chase birds number " + std::to_string(i % 97) +
                             " through the garden of record " + std::to_string(i);
    tsv += "doc" + std::to_string(i) + "\t" + text + "\n";
    jsonl += "{\"id\": \"doc" + std::to_string(i) + "\", \"contents\": \"" + text + "\"}\n";
  }
  // More records than one document index places: --shard-size auto cuts
  // them into 2 shards.
  std::string many;
  for (int i = 0; i < 31000; ++i)
    many += "r" + std::to_string(i) + "\tw" + std::to_string(i % 9) + "\n";
  writeFile(docs() + "/all.tsv", tsv);
  writeFile(docs() + "/all.jsonl", jsonl);
  writeFile(docs() + "/many.tsv", many);
  writeFile(docs() + "/packed.tsv", tsv);
  writeFile(docs() + "/squeezed.tsv", tsv);
  ASSERT_EQ(
      std::system(
          ("gzip " + docs() + "/packed.tsv && zstd -q --rm " + docs() + "/squeezed.tsv").c_str()),
      0);
  struct Case {
    const char* label;
    const char* file;
    const char* format;
    const char* shardSize;  // null: --shard-size auto
    bool onTerminal;        // also under script(1)
    const char* shards;     // the shards of the summary line; null: one index
    // Without a stop list: each document's stopword check would open
    // "hashed.dat", which strace makes slow for many records.
    bool stopList = true;
  };
  const Case kCases[] = {
      {"one index", "all.tsv", "tsv", nullptr, true, nullptr},
      {"tsv in 3 shards", "all.tsv", "tsv", "500", true, ", 3 shards"},
      {"jsonl in 3 shards", "all.jsonl", "jsonl", "500", true, ", 3 shards"},
      {"gzip in 3 shards", "packed.tsv.gz", "tsv", "500", false, ", 3 shards"},
      {"zstd in 3 shards", "squeezed.tsv.zst", "tsv", "500", false, ", 3 shards"},
      {"auto in 2 shards", "many.tsv", "tsv", nullptr, false, ", 2 shards", false},
  };
  for (const Case& c : kCases) {
    const std::string path = docs() + "/" + c.file;
    const std::string trace =
        sandbox_.path(std::string("trace-") + c.file + (c.shardSize ? "-s" : ""));
    const std::string log = sandbox_.path("strace.log");
    std::vector<std::string> traced = {
        "/usr/bin/strace",     "-f",       "-o",     log,       "-e", "trace=openat,read,close",
        programPath("tarnix"), "--format", c.format, "--trace", trace};
    if (c.shardSize != nullptr) traced.insert(traced.end(), {"--shard-size", c.shardSize});
    traced.insert(traced.end(),
                  {path, "none", c.stopList ? stopwords() : sandbox_.path("no-list"), weights()});
    for (const bool terminal : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (terminal ? ", on a terminal" : ", no terminal"));
      RunResult run;
      if (terminal) {
        if (!c.onTerminal || !fileExists("/usr/bin/script")) continue;
        // script(1) gives the run a pseudo-terminal as its standard error.
        std::string command;
        for (const std::string& word : traced) command += (command.empty() ? "" : " ") + word;
        run = runIn(work(), "/usr/bin/script", {"-qec", command, "/dev/null"});
      } else {
        run = runIn(work(), traced[0], std::vector<std::string>(traced.begin() + 1, traced.end()));
      }
      if (run.status != 0 && !fileExists(IndexDirectory(trace).docsFile(kLexiconFile))) {
        GTEST_SKIP() << "strace cannot trace here: " << run.err;
      }
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      if (terminal && c.shardSize == nullptr) {
        EXPECT_NE(run.out.find("pass 1/3 indexing"), std::string::npos) << run.out;
      }
      EXPECT_EQ(fileExists(IndexDirectory(trace).shardManifest()), c.shards != nullptr);
      if (c.shards != nullptr) {
        EXPECT_NE((terminal ? run.out : run.err).find(c.shards), std::string::npos)
            << run.out << run.err;
      }
      const int64_t size = static_cast<int64_t>(readFile(path).size());
      const int64_t bytes = bytesReadFrom(readFile(log), path);
      EXPECT_GE(bytes, size);
      EXPECT_LE(bytes, 2 * size);
    }
  }
}

// How often the strace log `log` (openat, with -f) shows `path` opened.
int64_t opensOf(const std::string& log, const std::string& path) {
  std::istringstream lines(log);
  std::string line;
  int64_t opens = 0;
  while (std::getline(lines, line)) {
    if (line.find("openat(") != std::string::npos &&
        line.find("\"" + path + "\"") != std::string::npos) {
      ++opens;
    }
  }
  return opens;
}

// The stopword table is read once per build, not once per document or
// record: a build of many records opens "./hashed.dat" as often as one of
// two, in one or several shards and with several threads.
TEST_F(TarnixTest, StopwordTableIsOpenedAsOftenForManyRecordsAsForTwo) {
  if (!fileExists("/usr/bin/strace")) GTEST_SKIP() << "no strace";
  struct BuildCase {
    const char* name;
    std::vector<std::string> options;
  };
  const BuildCase kCases[] = {
      {"plain", {}},
      {"jobs", {"--jobs", "3"}},
      {"shards", {"--jobs", "2", "--trace", "TRACE", "--shard-size", "40"}},
  };
  for (const BuildCase& c : kCases) {
    std::map<int, int64_t> opens;  // by record count
    for (int count : {2, 300}) {
      std::string records;
      for (int i = 0; i < count; ++i) {
        records += "doc" + std::to_string(i) + "\tthe cats chase birds number " +
                   std::to_string(i % 17) + "\n";
      }
      const std::string folder = sandbox_.path(std::string(c.name) + std::to_string(count));
      writeFile(folder + "/docs/all.tsv", records);
      const std::string log = folder + "/strace.log";
      std::vector<std::string> arguments = {
          "-f", "-o", log, "-e", "trace=openat", programPath("tarnix"), "--format", "tsv"};
      for (const std::string& option : c.options) {
        arguments.push_back(option == "TRACE" ? folder + "/trace" : option);
      }
      for (const std::string& argument :
           {folder + "/docs", std::string("none"), stopwords(), folder + "/weights.txt"}) {
        arguments.push_back(argument);
      }
      const RunResult run = runIn(work(), "/usr/bin/strace", arguments);
      if (run.status != 0 && !fileExists(folder + "/weights.txt")) {
        GTEST_SKIP() << "strace cannot trace here: " << run.err;
      }
      ASSERT_EQ(run.status, 0) << c.name << run.out << run.err;
      EXPECT_NE(readFile(folder + "/weights.txt").find("cat "), std::string::npos) << c.name;
      opens[count] = opensOf(readFile(log), "./hashed.dat");
    }
    EXPECT_GE(opens[2], 1) << c.name;
    EXPECT_EQ(opens[300], opens[2]) << c.name;
  }
}

// A record collection found not to fit while pass 1 reads it is cut and
// built in shards with nothing of that pass printed: the capacity line
// once, the repeated id reported once, no scratch file left.
TEST_F(TarnixTest, RecordCollectionBeyondOneIndexFallsBackToShardsOnce) {
  const std::string longId(120, 'x');
  writeFile(docs() + "/all.tsv", "a\tcat dog\nb\tbird\n" + longId + "\tdog cat\na\tdog\n");
  RunResult run =
      tarnix(work(), {"--format", "tsv", "--skip-duplicates", "--trace", sandbox_.path("trace"),
                      docs() + "/all.tsv", "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tarnix: the collection does not fit one document index (30011 documents, 100-byte "
            "names): 3 documents in 1 shard (--shard-size auto)\n"
            "tarnix: 1 record with a repeated id left out (--skip-duplicates)\n"
            "tarnix: 3 documents, 0.0 MB, 3 terms; index in " +
                sandbox_.path("trace") + ", 1 shard\n");
  EXPECT_TRUE(fileExists(sandbox_.path("trace/shards")));
  EXPECT_FALSE(fileExists(work() + "/temptokens.bin"));
}

// A record collection with more records than one document index places,
// whose later shard holds a repeated id and which is followed by an entry
// that is no file: the capacity line comes first on standard error, then
// the entry's report, the repeated id and the summary; no scratch file is
// left.
TEST_F(TarnixTest, RecordCollectionOfTwoShardsSaysSoBeforeItsReports) {
  std::string records;
  for (int i = 0; i < 30012; ++i) records += "r" + std::to_string(i) + "\tw\n";
  records += "r30000\tagain\n";
  writeFile(docs() + "/a.tsv", records);
  ASSERT_EQ(symlink("/nonexistent-target", (docs() + "/b-gone").c_str()), 0);
  RunResult run = tarnix(work(), {"--format", "tsv", "--skip-duplicates", "--trace",
                                  sandbox_.path("trace"), docs(), "none", stopwords(), weights()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("Invalid File Handle. GetLastError reports 2\n", 0), 0) << run.out;
  const std::string expected[] = {
      "tarnix: the collection does not fit one document index (30011 documents, 100-byte names): "
      "30012 documents in 2 shards (--shard-size auto)\n",
      "tarnix: skipped '" + docs() + "/b-gone': No such file or directory\n",
      "tarnix: 1 record with a repeated id left out (--skip-duplicates)\n",
      "tarnix: 30012 documents, ",
  };
  size_t at = 0;
  for (const std::string& line : expected) {
    EXPECT_EQ(run.err.substr(at, line.size()), line) << run.err;
    at += line.size();
  }
  EXPECT_TRUE(fileExists(sandbox_.path("trace/shards")));
  EXPECT_FALSE(fileExists(work() + "/temptokens.bin"));
  EXPECT_FALSE(fileExists(work() + "/temptokens-0.bin"));
}

}  // namespace

}  // namespace toolchain
