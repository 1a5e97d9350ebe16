#include "retrieval/relevance_feedback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index-binary/lexicon_file.h"
#include "index-binary/lexicon_image.h"
#include "index-binary/vocabulary_view.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/term_trie.h"
#include "index-model/vocabulary_file.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Five documents over the terms a (1), b (2), c (3), d (4), e (5):
//   row 0: a 2, b 2      dl 4
//   row 1: a 1, c 3      dl 4
//   row 2: b 2           dl 2
//   row 3: d 4           dl 4
//   row 4: a 1, e 20     dl 21      avgdl 35 / 5 = 7
// df a 3, b 2, c 1, d 1, e 1 (the vocabulary's fifth field); occurrences
// (third field) as summed over the rows.
constexpr const char* kModel =
    "0 1 2 0.5 1  0  2 2 0.5 1  0  \n"
    "1 1 1 0.5 1  0  3 3 0.5 1  0  \n"
    "2 2 2 1 1  0  \n"
    "3 4 4 1 1  0  \n"
    "4 1 1 0.1 1  0  5 20 0.9 1  0  \n";
constexpr const char* kVocabulary =
    "a 1 4 0 3 0 0 29 1\n"
    "b 2 4 4 2 0 0 6 1\n"
    "c 3 3 8 1 0 0 4 1\n"
    "d 4 4 11 1 0 0 4 1\n"
    "e 5 20 15 1 0 0 21 1\n";

class RelevanceFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_.file("model"), kModel);
    writeFile(dir_.file("vocabulary"), kVocabulary);
    const int32_t lines = model_.readMatrix(dir_.file("model"));
    TermTrie read;
    VocabularyFile::read(dir_.file("vocabulary"), read);
    lexicon_ = LexiconFile::fromImage(buildLexiconImage(read, LexiconSource{}), "vocabulary");
    vocabulary_.emplace(*lexicon_);
    ranker_.emplace(model_, lines, std::vector<std::string>(), Bm25Parameters{1.2, 0.75});
    rows_.emplace(model_);
  }

  RelevanceFeedback feedback(FeedbackSettings::Method method, int32_t documents, int32_t terms,
                             double originalWeight) const {
    return RelevanceFeedback(*rows_, *ranker_, *vocabulary_,
                             FeedbackSettings{method, documents, terms, originalWeight});
  }

  const TermRecord* term(const char* text) const { return vocabulary_->findTerm(text); }

  // "text:weight" items of an expanded query.
  std::string dump(const std::vector<DocumentRanker::WeightedTerm>& terms) const {
    std::string out;
    for (const DocumentRanker::WeightedTerm& t : terms) {
      if (!out.empty()) out += " ";
      out += std::string(t.term->text) + ":" + std::to_string(t.weight);
    }
    return out;
  }

  ScratchDir dir_;
  DocTermMatrix model_;
  std::unique_ptr<LexiconFile> lexicon_;
  std::optional<VocabularyView> vocabulary_;
  std::optional<DocumentRanker> ranker_;
  std::optional<DocumentRows> rows_;
};

TEST_F(RelevanceFeedbackTest, Rm3ExpandsTheQueryAndReranks) {
  const RelevanceFeedback rm3 = feedback(FeedbackSettings::Method::kRm3, 2, 2, 0.5);

  // A first ranking of rows 0 (score 3), 1 (1) and 4 (0.5): only the first
  // two are feedback documents, with shares 3/4 and 1/4.
  //   P(a) = 3/4 * 2/4 + 1/4 * 1/4 = 7/16
  //   P(b) = 3/4 * 2/4             = 6/16
  //   P(c) =             1/4 * 3/4 = 3/16   (not among the 2 best)
  // Kept a and b, divided by their sum 13/16: a 7/13, b 6/13. With the
  // original query (a alone, share 1/2): a 1/2 + 7/26 = 10/13, b 3/13.
  const std::vector<DocumentRanker::RankedDocument> first = {{0, 3.0}, {1, 1.0}, {4, 0.5}};
  const std::vector<DocumentRanker::WeightedTerm> expanded = rm3.expandQuery({term("a")}, first);
  ASSERT_EQ(expanded.size(), 2u);
  EXPECT_EQ(expanded[0].term, term("a"));
  EXPECT_DOUBLE_EQ(expanded[0].weight, 10.0 / 13.0);
  EXPECT_EQ(expanded[1].term, term("b"));
  EXPECT_DOUBLE_EQ(expanded[1].weight, 3.0 / 13.0);

  // BM25 parts (k1 1.2, b 0.75, N 5, avgdl 7, idf a = ln(12/7), idf b = ln 2.4):
  //   row 0: a tf 2 dl 4 0.842695, b tf 2 dl 4 1.368753
  //   row 1: a tf 1 dl 4 0.653586;  row 2: b tf 2 dl 2 1.506393
  //   row 4: a tf 1 dl 21 0.296448
  // Expanded: row 0 10/13 * 0.842695 + 3/13 * 1.368753 = 0.964093, row 1
  // 0.502759, row 2 0.347629, row 4 0.228037: row 2, which lacks the query
  // term, now ranks above row 4.
  const std::vector<DocumentRanker::RankedDocument> ranked =
      ranker_->rankByWeightedBm25(expanded, 10);
  ASSERT_EQ(ranked.size(), 4u);
  const int32_t order[] = {0, 1, 2, 4};
  const double scores[] = {0.9640930634797659, 0.5027586984423612, 0.34762918492264877,
                           0.22803698107921383};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ranked[i].row, order[i]);
    EXPECT_NEAR(ranked[i].score, scores[i], 1e-12);
  }

  // Log-likelihood scores -1 and -1 - ln 3 weigh as e^0 and e^-ln 3: the
  // same shares 3/4 and 1/4.
  const std::vector<DocumentRanker::WeightedTerm> fromLikelihoods =
      rm3.expandQuery({term("a")}, {{0, -1.0}, {1, -1.0 - std::log(3.0)}, {4, -9.0}}, true);
  EXPECT_EQ(dump(fromLikelihoods), dump(expanded));
  EXPECT_DOUBLE_EQ(fromLikelihoods[0].weight, 10.0 / 13.0);
}

TEST_F(RelevanceFeedbackTest, EdgesOfTheExpansion) {
  const RelevanceFeedback rm3 = feedback(FeedbackSettings::Method::kRm3, 10, 10, 0.25);

  // Without feedback documents the original query keeps its whole weight,
  // each occurrence counting.
  EXPECT_EQ(dump(rm3.expandQuery({term("a"), term("c"), term("a")}, {})), "a:0.666667 c:0.333333");
  // One feedback document: its own distribution, b 2/2, takes 3/4.
  EXPECT_EQ(dump(rm3.expandQuery({term("a")}, {{2, 7.0}})), "a:0.250000 b:0.750000");

  // Bo1 over row 3 (d, tfx 4, F 4, Pn 4/5) and row 2 (b, tfx 2, F 4):
  // d 4 log2(2.25) + log2(1.8) = 5.528, b 2 log2(2.25) + log2(1.8) = 3.188;
  // with one term kept only d enters, taking the share 3/4.
  const RelevanceFeedback bo1 = feedback(FeedbackSettings::Method::kBo1, 10, 1, 0.25);
  EXPECT_EQ(dump(bo1.expandQuery({term("a")}, {{3, 2.0}, {2, 1.0}})), "a:0.250000 d:0.750000");
}

TEST_F(RelevanceFeedbackTest, CoverageDecidesWhichQueriesAreExpanded) {
  // Query a c (a counted twice: distinct terms count once). idf a = ln(1 +
  // 2.5 / 3.5), c = ln(1 + 4.5 / 1.5) = ln 4. Row 0 holds a only: a / (a +
  // c) = 0.279956; row 1 holds both: 1. With 2 feedback documents the mean is
  // 0.639978; with 1, row 0 alone.
  const std::vector<const TermRecord*> query = {term("a"), term("c"), term("a")};
  const std::vector<DocumentRanker::RankedDocument> first = {{0, 3.0}, {1, 1.0}, {3, 0.5}};
  struct CoverageCase {
    int32_t documents;
    double minCoverage;
    double coverage;
    bool expands;
  };
  const CoverageCase cases[] = {
      {2, 0.0, 0.6399779408431947, true},  // 0 expands every query
      {2, 0.6, 0.6399779408431947, true},
      {2, 0.65, 0.6399779408431947, false},
      {1, 0.3, 0.2799558816863895, false},
      {10, 0.0, (0.2799558816863895 + 1.0 + 0.0) / 3.0, true},  // row 3 holds neither
  };
  for (const CoverageCase& c : cases) {
    const RelevanceFeedback rm3(
        *rows_, *ranker_, *vocabulary_,
        FeedbackSettings{FeedbackSettings::Method::kRm3, c.documents, 5, 0.5, c.minCoverage});
    EXPECT_DOUBLE_EQ(rm3.queryCoverage(query, first), c.coverage) << c.documents;
    EXPECT_EQ(rm3.expands(query, first), c.expands) << c.documents << " " << c.minCoverage;
  }
  // Without feedback documents or query terms there is nothing to cover.
  const RelevanceFeedback gated(*rows_, *ranker_, *vocabulary_,
                                FeedbackSettings{FeedbackSettings::Method::kBo1, 5, 5, 0.5, 0.1});
  EXPECT_EQ(gated.queryCoverage(query, {}), 0.0);
  EXPECT_EQ(gated.queryCoverage({}, first), 0.0);
  EXPECT_FALSE(gated.expands(query, {}));
}

}  // namespace

}  // namespace toolchain
