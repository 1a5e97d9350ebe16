// tarnix at the limits of its input: more documents than the document index
// has slots, a document that is one very long line, and a collection tree
// 1,000 directories deep. None of them may crash or exhaust the stack; the
// first ends with the document index's message, the others index normally.
// (How long a long line takes is measured by bench/long_line.sh, not here.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "index-model/document_index.h"
#include "test-support/output_checks.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

TEST(ResourceLimitsTest, MoreDocumentsThanSlotsEndWithTheDocumentIndexMessage) {
  PipelineSandbox sandbox;
  sandbox.write("stopwords.txt", PipelineSandbox::kStopwords);
  const int files = DocumentIndex::kDocumentSlots + 1;
  // Every tenth file holds a word that the query asks for.
  for (int i = 0; i < files; ++i) {
    sandbox.write("docs/f" + std::to_string(i), i % 10 == 0 ? "needle hay" : "hay");
  }
  RunResult run = sandbox.runTarnix();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  const std::string prefix = "Error: Hashing failed in document index insertion ('../docs/f";
  EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
  const std::string hint =
      "')\ntarnix: the document index holds at most 30011 documents and 100-byte paths; "
      "--shard-size splits a larger collection\n";
  ASSERT_GT(run.err.size(), hint.size());
  EXPECT_EQ(run.err.substr(run.err.size() - hint.size()), hint) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - hint.size() + 2) << run.err;
  EXPECT_FALSE(fileExists(sandbox.path("weights.txt")));

  // In shards the same collection indexes and ranks as one.
  RunResult sharded =
      sandbox.run("tarnix", {"--trace", "../trace", "--shard-size", "20000", "../docs", "none",
                             "../stopwords.txt", "../weights.txt"});
  ASSERT_EQ(sharded.status, 0) << sharded.err;
  EXPECT_EQ(sandbox.read("trace/shards"), "shard-0000 20000\nshard-0001 10012\n");
  EXPECT_EQ(sandbox.read("weights.txt").substr(0, 4), "hai ");
  sandbox.write("queries/q", "needle\n");
  ASSERT_EQ(sandbox.run("stopword", {"../stopwords.txt"}).status, 0);
  RunResult ranked =
      sandbox.run("marlet", {"--rank", "5000", "../queries", "../trace", "none", "1", "1"});
  ASSERT_EQ(ranked.status, 0) << ranked.out << ranked.err;
  const std::string runLines = sandbox.read("tovrin/trel-results.txt");
  EXPECT_EQ(std::count(runLines.begin(), runLines.end(), '\n'), (files + 9) / 10);
  // Equal scores: docno in decreasing byte order.
  EXPECT_EQ(runLines.substr(0, runLines.find('\n')), "q Q0 f9990 1 1 marlet");
}

// About 20 MB of text without a newline: short and long words, so the line
// is long without millions of tokens.
std::string longLineText(char separator) {
  const std::string piece = "Retrieval of documents " + std::string(60, 'x') + " stemming";
  std::string text;
  text.reserve(21 << 20);
  while (text.size() < (20 << 20)) {
    text += piece;
    text += separator;
  }
  return text;
}

TEST(ResourceLimitsTest, DocumentOfOneLongLineIndexesLikeItsWordsOnManyLines) {
  PipelineSandbox oneLine;
  oneLine.writeStandardCollection();
  oneLine.write("docs/long", longLineText(' '));
  RunResult run = oneLine.runTarnix();

  PipelineSandbox manyLines;
  manyLines.writeStandardCollection();
  manyLines.write("docs/long", longLineText('\n'));
  RunResult expected = manyLines.runTarnix();

  ASSERT_EQ(expected.status, 0) << expected.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected.out);
  EXPECT_EQ(withoutBuildSummary(run.err), "");
  std::string weights = oneLine.read("weights.txt");
  EXPECT_EQ(weights, manyLines.read("weights.txt"));
  EXPECT_NE(weights.find("\n" + std::string(60, 'x') + " "), std::string::npos);
  expectFiniteNumbers(weights, 1, "weights.txt");
}

TEST(ResourceLimitsTest, ThousandDirectoriesDeepTreeIsWalked) {
  PipelineSandbox sandbox;
  sandbox.writeStandardCollection();
  std::string deep = "docs";
  for (int level = 0; level < 1000; ++level) deep += "/d";
  sandbox.write(deep + "/bottom", "Bottommost documents.\n");
  RunResult run = sandbox.runTarnix();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(withoutBuildSummary(run.err), "");
  std::string weights = sandbox.read("weights.txt");
  EXPECT_NE(weights.find("bottommost "), std::string::npos) << weights;
  EXPECT_NE(weights.find("thesauru "), std::string::npos) << weights;
}

}  // namespace

}  // namespace toolchain
