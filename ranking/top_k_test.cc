/*
 * Checks the ranking order on its own, then the heap that keeps the best k under that order, then
 * the merge of two ranked lists. The heap tests run on a six-row model whose docnos are out of
 * step with the rows, and they compare the heap with TopK::best, so both ways to the ranking must
 * agree.
 */
#include "ranking/top_k.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ranking/document_ranker.h"
#include "ranking/ranking_order.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

TEST(RankingOrderTest, ScoreThenDocnoDownThenLowerNumber) {
  struct Case {
    double scoreA;
    const char* docnoA;
    int64_t numberA;
    double scoreB;
    const char* docnoB;
    int64_t numberB;
    bool before;
  };
  // The lesser keys pull against the deciding one: in the first case both docno and number favour
  // the second row, so nothing but the score can give true.
  const Case cases[] = {
      {2.0, "a", 5, 1.0, "z", 1, true},     // the higher score first
      {1.0, "z", 1, 2.0, "a", 5, false},    //
      {1.0, "b", 9, 1.0, "a", 1, true},     // equal scores: the greater docno first
      {1.0, "a", 1, 1.0, "b", 9, false},    //
      {1.0, "ab", 9, 1.0, "a", 1, true},    // a longer docno with the same start is greater
      {1.0, "a", 3, 1.0, "a", 7, true},     // equal docnos: the lower number first
      {1.0, "a", 7, 1.0, "a", 3, false},    //
      {1.0, "a", 3, 1.0, "a", 3, false},    // never before itself
      {1.0, "\xe9", 1, 1.0, "z", 2, true},  // bytes compare unsigned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rankedBefore(c.scoreA, c.docnoA, c.numberA, c.scoreB, c.docnoB, c.numberB), c.before)
        << c.docnoA << " " << c.numberA << " vs " << c.docnoB << " " << c.numberB;
  }
}

// Rows 0 .. 5 of a model, each with one term; docnos that do not follow
// the rows.
class TopKTest : public ::testing::Test {
 protected:
  TopKTest() {
    ScratchDir dir;
    writeFile(dir.file("model"),
              "0 1 1 1 1  0  \n1 1 1 1 1  0  \n2 1 1 1 1  0  \n3 1 1 1 1  0  \n"
              "4 1 1 1 1  0  \n5 1 1 1 1  0  \n");
    const int32_t lines = model_.readMatrix(dir.file("model"));
    // Row 1 and row 3 get the same docno on purpose, so that a tie can reach the row number.
    ranker_ = std::make_unique<DocumentRanker>(
        model_, lines, std::vector<std::string>{"d", "f", "a", "f", "c", "b"});
  }
  const PostingsFile& postings() const { return ranker_->postings(); }

  // Declared before ranker_, which is built from it, so it is destroyed after it.
  DocTermMatrix model_;
  std::unique_ptr<DocumentRanker> ranker_;
};

std::vector<int32_t> rowsOf(const std::vector<RankedDocument>& ranked) {
  std::vector<int32_t> rows;
  rows.reserve(ranked.size());
  for (const RankedDocument& document : ranked) rows.push_back(document.row);
  return rows;
}

TEST_F(TopKTest, KeepsTheBestKInTheOneOrderWhateverTheOfferOrder) {
  // Rows 1 and 3 share docno "f"; rows 0, 1, 3 and 4 tie at 1.0.
  std::vector<RankedDocument> offered = {{0, 1.0}, {1, 1.0}, {2, 2.0},
                                         {3, 1.0}, {4, 1.0}, {5, 0.5}};
  // Row 2 leads with 2.0. Among the ties at 1.0, "f" is the greatest docno and row 1 comes before
  // row 3, then "d" of row 0; "c" of row 4 is the fifth and falls out.
  const std::vector<int32_t> expected = {2, 1, 3, 0};
  // next_permutation runs through all 720 orders only when it starts from the lowest one.
  std::sort(offered.begin(), offered.end(),
            [](const RankedDocument& a, const RankedDocument& b) { return a.row < b.row; });
  do {
    TopK best(4, postings());
    for (const RankedDocument& document : offered) best.offer(document);
    ASSERT_EQ(rowsOf(best.take()), expected);
  } while (std::next_permutation(
      offered.begin(), offered.end(),
      [](const RankedDocument& a, const RankedDocument& b) { return a.row < b.row; }));
  EXPECT_EQ(rowsOf(TopK::best(offered, 4, postings())), expected);
}

TEST_F(TopKTest, DepthsFromNoneToMoreThanOffered) {
  const std::vector<RankedDocument> offered = {{5, 0.5}, {2, 2.0}, {4, 1.0}};
  struct Case {
    size_t k;
    std::vector<int32_t> rows;
  };
  // Depth 0 must keep nothing without looking at the front of an empty heap, and depth 10 must
  // return just the three offered.
  const Case cases[] = {{0, {}}, {1, {2}}, {2, {2, 4}}, {3, {2, 4, 5}}, {10, {2, 4, 5}}};
  for (const Case& c : cases) {
    TopK best(c.k, postings());
    for (const RankedDocument& document : offered) best.offer(document);
    EXPECT_EQ(rowsOf(best.take()), c.rows) << c.k;
    EXPECT_EQ(rowsOf(TopK::best(offered, c.k, postings())), c.rows) << c.k;
  }
}

TEST(MergeBestTest, TakesTheFirstKOfBothAndBestFirstOnEqualRank) {
  // (score, list): 0 from `best`, 1 from `found`; ranked by score alone.
  using Entry = std::pair<int, int>;
  auto before = [](const Entry& a, const Entry& b) { return a.first > b.first; };
  struct Case {
    std::vector<Entry> best;
    std::vector<Entry> found;
    size_t keep;
    std::vector<Entry> merged;
  };
  // In the fourth case 5 and 4 go first, then the two 3s with the one from `best` ahead, and the
  // limit of 4 cuts off the 1.
  const Case cases[] = {
      {{}, {}, 3, {}},
      {{{5, 0}, {3, 0}}, {}, 3, {{5, 0}, {3, 0}}},
      {{}, {{4, 1}}, 3, {{4, 1}}},
      {{{5, 0}, {3, 0}}, {{4, 1}, {3, 1}, {1, 1}}, 4, {{5, 0}, {4, 1}, {3, 0}, {3, 1}}},
      {{{5, 0}, {3, 0}}, {{6, 1}, {5, 1}}, 2, {{6, 1}, {5, 0}}},
      {{{5, 0}}, {{6, 1}}, 0, {}},
  };
  for (const Case& c : cases) {
    // mergeBest replaces its first argument, so it works on a copy of the constant case.
    std::vector<Entry> best = c.best;
    mergeBest(best, c.found, c.keep, before);
    EXPECT_EQ(best, c.merged) << c.keep;
  }
}

}  // namespace

}  // namespace toolchain
