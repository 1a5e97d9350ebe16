// The package's library without the interpreter, so that the sanitizer
// builds check it: the in-process build leaves the working folder as it
// was, batch runs are the same for every thread count and give each query
// the lines its search gives, and ranking requests are refused with
// marlet's messages.
#include "python/index_session.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "python/index_build.h"
#include "python/ranking_request.h"
#include "python/topic_reading.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {
namespace {

// Shares one index and one session among the tests of the suite, so the build and the load are
// paid for once. The tests call only const methods of the session, so none depends on what another
// did before it.
class IndexSessionTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The build must finish before the session opens
  // the same directory.
  static void SetUpTestSuite() {
    scratch_ = new ScratchDir();
    IndexBuildRequest request;
    request.indexDirectory = scratch_->file("index");
    request.collection = std::string(SAMPLE_DIR) + "/collection";
    request.stopwords = std::string(SAMPLE_DIR) + "/stopwords.txt";
    request.jobs = 2;
    // Taken before the build, so that the comparison after it shows a build that moved the process
    // to another folder.
    const std::filesystem::path before = std::filesystem::current_path();
    buildIndex(request);
    // The build's scratch folder is gone and the working folder is back.
    EXPECT_EQ(std::filesystem::current_path(), before);
    for (const auto& entry : std::filesystem::directory_iterator(request.indexDirectory)) {
      // Searching backwards from position 0 can match only at the start, so the result is 0
      // exactly when the name begins with the prefix.
      EXPECT_NE(entry.path().filename().string().rfind(".python-build-", 0), 0u) << entry.path();
    }
    session_ = new IndexSession(request.indexDirectory);
  }
  static void TearDownTestSuite() {
    // The session goes first, as the index it opened lies inside the scratch folder.
    delete session_;
    delete scratch_;
  }

  // Static because GoogleTest makes a new fixture object for each test, so ordinary members would
  // not last from one to the next.
  static ScratchDir* scratch_;
  static IndexSession* session_;
};

ScratchDir* IndexSessionTest::scratch_ = nullptr;
IndexSession* IndexSessionTest::session_ = nullptr;

// Takes the run on one thread as the reference and compares runs on 2, 3 and 16 threads with it
// line by line, for four scores, each with and without rm3 feedback.
TEST_F(IndexSessionTest, BatchRunsAreTheSameForEveryThreadCount) {
  const auto queries = readTopics(std::string(SAMPLE_DIR) + "/queries", "auto", {"title"});
  ASSERT_FALSE(queries.empty());
  for (const char* score : {"bm25", "lm", "dfr", "dot"}) {
    for (const std::optional<std::string>& feedback :
         {std::optional<std::string>(), std::optional<std::string>("rm3")}) {
      const RankingRequest request = makeRankingRequest(10, score, feedback, {});
      const std::vector<IndexSession::RunRow> one = session_->batchSearch(queries, request, 1);
      // An empty reference would let the comparisons below pass without checking a single line.
      ASSERT_FALSE(one.empty()) << score;
      for (const int threads : {2, 3, 16}) {
        const std::vector<IndexSession::RunRow> many =
            session_->batchSearch(queries, request, threads);
        // Stops the test on a difference, because the loop below uses the positions of `one` to
        // index `many`.
        ASSERT_EQ(many.size(), one.size()) << score << " " << threads;
        for (size_t i = 0; i < one.size(); ++i) {
          EXPECT_EQ(many[i].queryId, one[i].queryId);
          EXPECT_EQ(many[i].docno, one[i].docno);
          EXPECT_EQ(many[i].scoreText, one[i].scoreText);
          EXPECT_EQ(many[i].tag, one[i].tag);
        }
      }
    }
  }
}

// In a batch of one the mean query length is the query's own, so both paths should weight it
// alike. Scores are compared for exact equality, without a tolerance.
TEST_F(IndexSessionTest, ABatchOfOneQueryRanksAsItsSearch) {
  const std::string text = "telescopes that observe galaxies";
  const RankingRequest request = makeRankingRequest(5, "bm25", std::nullopt, {});
  const std::vector<IndexSession::Hit> hits = session_->search(text, request);
  const std::vector<IndexSession::RunRow> rows = session_->batchSearch({{"q 1", text}}, request, 1);
  ASSERT_EQ(hits.size(), rows.size());
  // Two empty results would also agree in size, and the loop would then prove nothing.
  ASSERT_FALSE(hits.empty());
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(rows[i].queryId, "q_1");  // white space replaced, as in run ids
    EXPECT_EQ(rows[i].rank, hits[i].rank);
    EXPECT_EQ(rows[i].docno, hits[i].docno);
    EXPECT_EQ(rows[i].score, hits[i].score);
    EXPECT_FALSE(hits[i].title.empty());
  }
  // A query of stopwords alone has no hits and no lines.
  EXPECT_TRUE(session_->search("the and of", request).empty());
  // Two threads for one query: forRanges cuts this down to a single range.
  EXPECT_TRUE(session_->batchSearch({{"q", "the and of"}}, request, 2).empty());
}

// Needs no index, as requests are checked when they are made. Each case holds one mistake, so its
// message shows which check refused it.
TEST(RankingRequestTest, RefusalsAreMarletsMessages) {
  using Parameters = std::map<std::string, std::string>;
  struct Case {
    int64_t k;
    const char* score;
    std::optional<std::string> feedback;
    Parameters parameters;
    const char* message;
  };
  // Some parameters are refused for their value, as k1 of -1, others for their company: mu of 100
  // is a fair number but goes with lm, not bm25. The message gives the option's spelling, so
  // fb_docs appears as --fb-docs.
  const Case cases[] = {
      {10, "tfidf", std::nullopt, {}, "Error: --score needs bm25, lm or dfr\n"},
      {0, "bm25", std::nullopt, {}, "Error: --rank needs a positive integer\n"},
      {10, "bm25", std::string("more"), {}, "Error: --feedback needs rm3, bo1 or default\n"},
      {10, "bm25", std::nullopt, {{"k1", "-1"}}, "Error: --k1 needs a number of at least 0\n"},
      {10, "bm25", std::nullopt, {{"mu", "100"}}, "Error: --mu needs --score lm\n"},
      {10, "dot", std::nullopt, {{"b", "0.5"}}, "Error: --b needs --score bm25 or --feedback\n"},
      {10, "bm25", std::nullopt, {{"fb_docs", "3"}}, "Error: --fb-docs needs --feedback\n"},
      {10,
       "bm25",
       std::nullopt,
       {{"weight_method", "4"}},
       "Error: weightMethod must be 1, 2 or 3\n"},
      {10, "bm25", std::nullopt, {{"k3", "1"}}, "Error: unknown ranking parameter 'k3'\n"},
  };
  for (const Case& c : cases) {
    // The whole message must match, with its newline, on standard error and with status 1.
    expectFatal([&] { makeRankingRequest(c.k, c.score, c.feedback, c.parameters); },
                ConsoleStream::kStderr, c.message, 1);
  }
  // What is taken is marlet's reading of the same options.
  const RankingRequest lm = makeRankingRequest(7, "lm", std::nullopt, {{"mu", "500"}});
  EXPECT_EQ(lm.options.k, 7);
  EXPECT_EQ(lm.options.scoring.kind, ScoringModel::Kind::kDirichlet);
  EXPECT_EQ(lm.options.scoring.mu, 500.0);
  EXPECT_FALSE(lm.options.bm25);
  // The score dot is accepted although the refusal of an unknown score does not list it. For
  // "default" the test asks only that some feedback method is chosen, not which one.
  const RankingRequest tuned = makeRankingRequest(10, "dot", std::string("default"), {});
  EXPECT_NE(tuned.options.feedback.method, FeedbackSettings::Method::kNone);
  // No weight_method was passed, so this is the value a request has without one.
  EXPECT_EQ(tuned.options.weightMethod, 1);
}

}  // namespace
}  // namespace toolchain
