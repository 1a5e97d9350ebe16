#include "index-passes/model_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "index-model/term_trie.h"
#include "index-passes/model_sums.h"
#include "test-support/vector_dump.h"

namespace toolchain {

namespace {

// A numbered vocabulary of `termCount` terms whose ids are their positions
// (zero-padded names number in that order), each occurring once.
std::unique_ptr<TermTrie> makeVocabulary(int termCount) {
  auto vocabulary = std::make_unique<TermTrie>();
  for (int i = 0; i < termCount; ++i) {
    std::string digits = std::to_string(i);
    vocabulary->insertTerm("t" + std::string(6 - digits.size(), '0') + digits);
  }
  vocabulary->numberTerms();
  return vocabulary;
}

void setOccurrences(TermTrie& vocabulary, int32_t termId, int32_t occurrences) {
  vocabulary.recordById(termId)->occurrences = occurrences;
}

// One document row: its (termId, count) entries.
using Row = std::vector<std::pair<int, int>>;

// The model pass over `rows`, as a build runs it: the sums of the rows for
// the selected terms, then the context lengths and weights. Returns the
// selected terms.
std::vector<int32_t> runModelPass(TermTrie& vocabulary, const std::vector<Row>& rows) {
  ModelSums sums(vocabulary.termCount(), selectTerms(vocabulary));
  for (const Row& row : rows) sums.addRow(vectorOfCounts(row));
  sums.applyTo(vocabulary);
  return sums.selected();
}

float weightOf(const TermTrie& vocabulary, int32_t termId) {
  return vocabulary.recordById(termId)->weight;
}

int32_t contextLengthOf(const TermTrie& vocabulary, int32_t termId) {
  return vocabulary.recordById(termId)->contextLength;
}

TEST(ModelPassTest, WorkedExampleGivesTheSmallerChiSquareValue) {
  // Term m (id 0) shares rows 1-3 with g1 and row 3 with g2; rows 4 and 5
  // bring g1 and g2 to the context lengths 4 * termCount and 2 * termCount.
  // So p1 = 4, p2 = 2, contextLength(m) = 30, expected 120 and 60, chi
  // (3 - 120)^2 / 120 = 114.075 and (1 - 60)^2 / 60 = 58.0167: the weight is
  // 58.0167 (sum less the largest). The larger vocabulary shows that term
  // numbers beyond 2500 are counted too.
  struct ExampleCase {
    int termCount;
  };
  static const ExampleCase kCases[] = {{10}, {3000}};
  for (const ExampleCase& c : kCases) {
    std::unique_ptr<TermTrie> vocabulary = makeVocabulary(c.termCount);
    const int g1 = c.termCount - 1;
    const int g2 = c.termCount - 2;
    setOccurrences(*vocabulary, g1, c.termCount);
    setOccurrences(*vocabulary, g2, c.termCount);
    std::vector<int32_t> selected = runModelPass(*vocabulary, {{{0, 1}, {g1, 9}},
                                                               {{0, 1}, {g1, 9}},
                                                               {{0, 1}, {g1, 4}, {g2, 5}},
                                                               {{g1, 4 * c.termCount - 30}},
                                                               {{g2, 2 * c.termCount - 10}}});
    EXPECT_EQ(contextLengthOf(*vocabulary, 0), 30);
    EXPECT_EQ(contextLengthOf(*vocabulary, g1), 4 * c.termCount);
    EXPECT_EQ(contextLengthOf(*vocabulary, g2), 2 * c.termCount);
    EXPECT_EQ(selected, (std::vector<int32_t>{g1, g2}));
    EXPECT_EQ(formatGeneral(weightOf(*vocabulary, 0)), "58.0167") << c.termCount;
    // Term 1 co-occurs with nothing selected.
    EXPECT_EQ(weightOf(*vocabulary, 1), 0.0f);
  }
}

TEST(ModelPassTest, SelectsTheHighestTermsAboveTheThreshold) {
  struct SelectionCase {
    int termCount;
    std::vector<std::pair<int32_t, int32_t>> occurrences;  // termId, occurrences
    std::vector<int32_t> selected;
  };
  static const SelectionCase kCases[] = {
      // 20 * 0.15 = 3: only terms occurring 4 times or more.
      {20, {{4, 3}, {5, 4}, {19, 3}}, {5}},
      // 10 * 0.15 = 1.5 truncates to 1; every term occurs once here.
      {10, {{2, 2}, {9, 1}}, {2}},
      // 6 * 0.15 = 0.9 truncates to 0: every term that occurs at all.
      {6, {{1, 0}, {2, 0}, {3, 0}}, {5, 4, 0}},
      {20, {{2, 5}, {5, 5}, {7, 5}, {11, 5}, {13, 5}}, {13, 11, 7}},
      {20, {}, {}},
  };
  for (const SelectionCase& c : kCases) {
    std::unique_ptr<TermTrie> vocabulary = makeVocabulary(c.termCount);
    for (auto [termId, occurrences] : c.occurrences) {
      setOccurrences(*vocabulary, termId, occurrences);
    }
    EXPECT_EQ(selectTerms(*vocabulary), c.selected) << c.termCount;
  }
}

TEST(ModelPassTest, OneOrNoSelectedTermGivesWeightZero) {
  for (int32_t frequent : {-1, 1}) {
    std::unique_ptr<TermTrie> vocabulary = makeVocabulary(20);
    if (frequent >= 0) setOccurrences(*vocabulary, frequent, 10);
    runModelPass(*vocabulary, {{{0, 2}, {1, 1}}, {{1, 5}}});
    EXPECT_EQ(contextLengthOf(*vocabulary, 0), 3);
    EXPECT_EQ(contextLengthOf(*vocabulary, 1), 8);
    for (int32_t termId = 0; termId < 20; ++termId) EXPECT_EQ(weightOf(*vocabulary, termId), 0.0f);
  }
}

TEST(ModelPassTest, ContextLengthsSaturateInsteadOfOverflowing) {
  std::unique_ptr<TermTrie> vocabulary = makeVocabulary(3);
  const int32_t big = std::numeric_limits<int32_t>::max();
  runModelPass(*vocabulary, {{{0, big}, {1, big}}, {{2, 7}}, {}});
  EXPECT_EQ(contextLengthOf(*vocabulary, 0), big);
  EXPECT_EQ(contextLengthOf(*vocabulary, 1), big);
  EXPECT_EQ(contextLengthOf(*vocabulary, 2), 7);
}

TEST(ModelPassTest, NoRowsGiveZeroEverywhere) {
  std::unique_ptr<TermTrie> vocabulary = makeVocabulary(6);
  runModelPass(*vocabulary, {});
  for (int32_t termId = 0; termId < 6; ++termId) {
    EXPECT_EQ(contextLengthOf(*vocabulary, termId), 0);
    EXPECT_EQ(weightOf(*vocabulary, termId), 0.0f);
  }
}

}  // namespace

}  // namespace toolchain
