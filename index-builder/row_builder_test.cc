#include "index-builder/row_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index-store/sparse_vector.h"
#include "index-store/term_trie.h"
#include "index-store/vector_dump.h"
#include "text-analysis/token_list.h"

namespace {

struct Token {
  int type;
  std::string text;
};

TokenList makeList(const std::vector<Token>& tokens) {
  TokenList list;
  for (const Token& token : tokens) list.append(token.type, token.text, 1.0f);
  return list;
}

// A numbered vocabulary where term i occurs in documentFrequencies[i] of
// the documents 0, 1, 2, ...; terms are named "t0", "t1", ... (ids in order).
std::unique_ptr<TermTrie> makeVocabulary(const std::vector<int>& documentFrequencies) {
  auto vocabulary = std::make_unique<TermTrie>();
  for (size_t i = 0; i < documentFrequencies.size(); ++i) {
    for (int document = 0; document < documentFrequencies[i]; ++document) {
      vocabulary->addOccurrence("t" + std::to_string(i), document, false);
    }
  }
  vocabulary->numberTerms();
  return vocabulary;
}

// The row algorithm as a plain walk over the tokens with the row's own
// operations: count every token, then weight each term at its first token
// whose entry still weighs 0, then divide by the norm unless it is 0.
void buildRowDirectly(TokenList& list, const TermTrie& vocabulary, float logDocumentCount,
                      SparseVector& row) {
  if (list.isEmpty()) return;
  list.rewind();
  do {
    row.add(vocabulary.getTermId(*list.currentText()), list.currentType() == kDocumentPhraseToken);
  } while (list.next());
  const float maxTf = static_cast<float>(row.maxCount());
  float sum = 0.0f;
  list.rewind();
  do {
    const std::string& text = *list.currentText();
    int32_t documentFrequency = vocabulary.getDocumentFrequency(text);
    row.find(vocabulary.getTermId(text));
    if (row.currentWeight() != 0.0f) continue;
    double idf = static_cast<double>(logDocumentCount) - std::log(double(documentFrequency));
    float weight = static_cast<float>(idf * (double(row.currentCount()) / double(maxTf)));
    sum = sum + weight * weight;
    row.setWeight(weight);
  } while (list.next());
  float norm = static_cast<float>(std::sqrt(double(sum)));
  if (norm == 0.0f || !row.first()) return;
  do {
    row.setWeight(row.currentWeight() / norm);
  } while (row.next());
}

std::vector<float> weightsOf(const SparseVector& row) {
  std::vector<float> weights;
  row.visitEntries([&](const VectorEntry& entry) { weights.push_back(entry.weight); });
  return weights;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

float logOf(int documentCount) { return static_cast<float>(std::log(double(documentCount))); }

TEST(RowBuilderTest, TermWeightFollowsTheFormulaInDoublePrecision) {
  // Three occurrences, the row's largest count 4, N = 10, df = 2.
  double expected = (double(logOf(10)) - std::log(2.0)) * (3.0 / 4.0);
  EXPECT_EQ(RowBuilder::termWeight(logOf(10), 2, 3, 4.0f), static_cast<float>(expected));
  // A term in every one of N > 1 documents keeps the rounding of ln N.
  float everywhere = RowBuilder::termWeight(logOf(5), 5, 1, 1.0f);
  EXPECT_NE(everywhere, 0.0f);
  EXPECT_EQ(everywhere, static_cast<float>(double(logOf(5)) - std::log(5.0)));
  EXPECT_EQ(RowBuilder::termWeight(logOf(1), 1, 1, 1.0f), 0.0f);
}

TEST(RowBuilderTest, CountsWeightsAndNormalisesARow) {
  // t0 three times, t1 four times (maxTf), t2 once as a phrase; N = 10.
  std::unique_ptr<TermTrie> vocabulary = makeVocabulary({2, 5, 1});
  TokenList list = makeList({{kWordToken, "t0"},
                             {kWordToken, "t1"},
                             {kWordToken, "t0"},
                             {kWordToken, "t1"},
                             {kWordToken, "t1"},
                             {kWordToken, "unknown"},
                             {kDocumentPhraseToken, "t2"},
                             {kWordToken, "t0"},
                             {kWordToken, "t1"},
                             {kWordToken, "t2"}});
  RowBuilder builder;
  builder.reset(vocabulary->termCount());
  SparseVector row;
  builder.buildRow(list, *vocabulary, logOf(10), row);
  // The phrase flag is that of the token that made the entry.
  EXPECT_EQ(dumpEntries(row), "0x3 1x4 2x2p");
  std::vector<float> weights = weightsOf(row);
  float sum = 0.0f;
  for (float weight : weights) sum += weight * weight;
  EXPECT_NEAR(sum, 1.0f, 1e-6);
  float w0 = RowBuilder::termWeight(logOf(10), 2, 3, 4.0f);
  float w1 = RowBuilder::termWeight(logOf(10), 5, 4, 4.0f);
  EXPECT_NEAR(weights[0] / weights[1], w0 / w1, 1e-6);
}

TEST(RowBuilderTest, ZeroNormRowsKeepTheirWeightsUndivided) {
  // One document: every weight is 0.
  std::unique_ptr<TermTrie> single = makeVocabulary({1, 1});
  TokenList list = makeList({{kWordToken, "t0"}, {kWordToken, "t1"}, {kWordToken, "t1"}});
  RowBuilder builder;
  builder.reset(single->termCount());
  SparseVector row;
  builder.buildRow(list, *single, logOf(1), row);
  EXPECT_EQ(dumpEntries(row), "0x1 1x2");
  EXPECT_EQ(weightsOf(row), (std::vector<float>{0.0f, 0.0f}));

  // The same file a second time adds its counts and weights nothing new:
  // the weights of the first visit stay as they were.
  std::unique_ptr<TermTrie> vocabulary = makeVocabulary({1, 2});
  builder.reset(vocabulary->termCount());
  SparseVector twice;
  builder.buildRow(list, *vocabulary, logOf(2), twice);
  std::vector<float> first = weightsOf(twice);
  builder.buildRow(list, *vocabulary, logOf(2), twice);
  EXPECT_EQ(dumpEntries(twice), "0x2 1x4");
  EXPECT_TRUE(sameBits(weightsOf(twice), first));
}

TEST(RowBuilderTest, MatchesTheTokenWalkBitForBitOnRandomRows) {
  std::mt19937 random(7);
  RowBuilder builder;
  for (int round = 0; round < 400; ++round) {
    int documentCount = 1 + static_cast<int>(random() % 12);
    std::vector<int> frequencies(1 + random() % 9);
    for (int& df : frequencies) df = 1 + static_cast<int>(random() % documentCount);
    std::unique_ptr<TermTrie> vocabulary = makeVocabulary(frequencies);
    // Half the rounds leave the scratch small, so it must grow.
    builder.reset(round % 2 == 0 ? vocabulary->termCount() : 0);
    std::vector<Token> tokens(random() % 30);
    for (Token& token : tokens) {
      token.type = random() % 5 == 0 ? kDocumentPhraseToken : kWordToken;
      token.text = "t" + std::to_string(random() % (frequencies.size() + 2));
    }
    TokenList fast = makeList(tokens);
    TokenList direct = makeList(tokens);
    SparseVector built;
    SparseVector expected;
    // Some rounds visit the same tokens twice, as for a file walked twice.
    int visits = round % 3 == 0 ? 2 : 1;
    for (int visit = 0; visit < visits; ++visit) {
      builder.buildRow(fast, *vocabulary, logOf(documentCount), built);
      buildRowDirectly(direct, *vocabulary, logOf(documentCount), expected);
    }
    ASSERT_EQ(dumpEntries(built), dumpEntries(expected)) << "round " << round;
    ASSERT_TRUE(sameBits(weightsOf(built), weightsOf(expected))) << "round " << round;
  }
}

}  // namespace
