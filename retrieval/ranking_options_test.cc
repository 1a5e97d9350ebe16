#include "retrieval/ranking_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toolchain {

namespace {

// The options of `words` (no program name), taken as marlet and search take
// them, then the default feedback filled in.
RankingOptions parsed(const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  argv.reserve(words.size());
  for (const std::string& word : words) argv.push_back(word.c_str());
  RankingOptions options;
  const int argc = static_cast<int>(argv.size());
  for (int i = 0; i < argc;) {
    const int taken = options.take(argc, argv.data(), i);
    EXPECT_GT(taken, 0) << words[static_cast<size_t>(i)];
    if (taken == 0) break;
    i += taken;
  }
  options.checkCombination();
  options.applyFeedbackDefault();
  return options;
}

TEST(RankingOptionsTest, DefaultFeedbackFillsInWhatNoOptionGave) {
  const DefaultFeedback pick = defaultFeedback();
  struct Case {
    std::vector<std::string> words;
    FeedbackSettings::Method method;
    int32_t documents;
    double weight;
    double k1;
    ScoringModel::Kind kind;
  };
  const Case cases[] = {
      // The pick whole, its first ranking by BM25.
      {{"--feedback"},
       pick.feedback.method,
       pick.feedback.documents,
       pick.feedback.originalWeight,
       pick.bm25.k1,
       ScoringModel::Kind::kBm25},
      {{"--feedback", "default"},
       pick.feedback.method,
       pick.feedback.documents,
       pick.feedback.originalWeight,
       pick.bm25.k1,
       ScoringModel::Kind::kBm25},
      // A figure given on its own wins, before or after --feedback.
      {{"--fb-docs", "7", "--feedback", "--k1", "2"},
       pick.feedback.method,
       7,
       pick.feedback.originalWeight,
       2.0,
       ScoringModel::Kind::kBm25},
      {{"--score", "lm", "--feedback", "default", "--fb-weight", "0.1"},
       pick.feedback.method,
       pick.feedback.documents,
       0.1,
       pick.bm25.k1,
       ScoringModel::Kind::kDirichlet},
      // A named method keeps the options' own defaults, even after default.
      {{"--feedback", "default", "--feedback", "bo1"},
       FeedbackSettings::Method::kBo1,
       5,
       0.3,
       1.2,
       ScoringModel::Kind::kDotProduct},
      {{"--score", "dfr", "--feedback", "rm3"},
       FeedbackSettings::Method::kRm3,
       5,
       0.3,
       1.2,
       ScoringModel::Kind::kDfr},
  };
  for (const Case& c : cases) {
    const RankingOptions options = parsed(c.words);
    const std::string name = c.words.back();
    EXPECT_EQ(options.feedback.method, c.method) << name;
    EXPECT_EQ(options.feedback.documents, c.documents) << name;
    EXPECT_EQ(options.feedback.originalWeight, c.weight) << name;
    EXPECT_EQ(options.bm25.k1, c.k1) << name;
    EXPECT_EQ(options.scoring.kind, c.kind) << name;
  }
  // The model parameters: their defaults, and as given.
  EXPECT_EQ(parsed({"--score", "lm"}).scoring.mu, ScoringModel().mu);
  EXPECT_EQ(parsed({"--score", "lm", "--mu", "1500"}).scoring.mu, 1500.0);
  EXPECT_EQ(parsed({"--score", "dfr", "--c", ".25"}).scoring.c, 0.25);
}

}  // namespace

}  // namespace toolchain
