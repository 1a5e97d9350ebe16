#include "index-passes/row_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "index-model/sparse_vector.h"
#include "test-support/vector_dump.h"

namespace toolchain {

namespace {

using Token = RowBuilder::Token;

// The row algorithm as a plain walk over the tokens with the row's own
// operations: count every token, then weight each term at its first token
// whose entry still weighs 0, then divide by the norm unless it is 0.
void buildRowDirectly(const std::vector<Token>& tokens, float logDocumentCount, SparseVector& row) {
  if (tokens.empty()) return;
  for (const Token& token : tokens) row.add(token.termId, token.phrase);
  const float maxTf = static_cast<float>(row.maxCount());
  float sum = 0.0f;
  for (const Token& token : tokens) {
    row.find(token.termId);
    if (row.currentWeight() != 0.0f) continue;
    double idf = double(logDocumentCount) - std::log(double(token.documentFrequency));
    float weight = static_cast<float>(idf * (double(row.currentCount()) / double(maxTf)));
    sum = sum + weight * weight;
    row.setWeight(weight);
  }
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
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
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
  // Term 0 three times (df 2), term 1 four times (maxTf, df 5), term 2 twice,
  // first as a phrase (df 1); N = 10.
  const std::vector<Token> tokens = {{0, 2, false}, {1, 5, false}, {0, 2, false},
                                     {1, 5, false}, {1, 5, false}, {2, 1, true},
                                     {0, 2, false}, {1, 5, false}, {2, 1, false}};
  RowBuilder builder;
  builder.reset(3);
  SparseVector row;
  builder.buildRow(tokens, logOf(10), row);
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
  RowBuilder builder;
  builder.reset(2);
  // One document: every weight is 0.
  const std::vector<Token> single = {{0, 1, false}, {1, 1, false}, {1, 1, false}};
  SparseVector row;
  builder.buildRow(single, logOf(1), row);
  EXPECT_EQ(dumpEntries(row), "0x1 1x2");
  EXPECT_EQ(weightsOf(row), (std::vector<float>{0.0f, 0.0f}));

  // The same file a second time adds its counts and weights nothing new:
  // the weights of the first visit stay as they were.
  const std::vector<Token> tokens = {{0, 1, false}, {1, 2, false}, {1, 2, false}};
  SparseVector twice;
  builder.buildRow(tokens, logOf(2), twice);
  std::vector<float> first = weightsOf(twice);
  builder.buildRow(tokens, logOf(2), twice);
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
    // Half the rounds leave the scratch small, so it must grow.
    builder.reset(round % 2 == 0 ? static_cast<int32_t>(frequencies.size()) : 0);
    std::vector<Token> tokens(random() % 30);
    for (Token& token : tokens) {
      token.termId = static_cast<int32_t>(random() % frequencies.size());
      token.documentFrequency = frequencies[token.termId];
      token.phrase = random() % 5 == 0;
    }
    SparseVector built;
    SparseVector expected;
    // Some rounds take the same tokens twice, as for a file walked twice.
    int visits = round % 3 == 0 ? 2 : 1;
    for (int visit = 0; visit < visits; ++visit) {
      builder.buildRow(tokens, logOf(documentCount), built);
      buildRowDirectly(tokens, logOf(documentCount), expected);
    }
    ASSERT_EQ(dumpEntries(built), dumpEntries(expected)) << "round " << round;
    ASSERT_TRUE(sameBits(weightsOf(built), weightsOf(expected))) << "round " << round;
  }
}

}  // namespace

}  // namespace toolchain
