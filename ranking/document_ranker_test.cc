#include "ranking/document_ranker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Loads the model file `text` into `model` and returns its line count.
int32_t loadModel(const std::string& text, DocTermMatrix& model) {
  ScratchDir dir;
  writeFile(dir.file("model"), text);
  return model.readMatrix(dir.file("model"));
}

// "row:score" items of a ranking, scores in the general format.
std::string dump(const std::vector<DocumentRanker::RankedDocument>& ranked) {
  std::string out;
  for (const DocumentRanker::RankedDocument& document : ranked) {
    if (!out.empty()) out += " ";
    out += std::to_string(document.row) + ":" + std::to_string(document.score);
  }
  return out;
}

// The record of term `termId` found in `documentFrequency` documents.
TermRecord termRecord(int32_t termId, int32_t documentFrequency) {
  TermRecord record;
  record.termId = termId;
  record.documentFrequency = documentFrequency;
  return record;
}

SparseVector queryOf(const std::vector<std::pair<int32_t, float>>& weights) {
  SparseVector query;
  for (const auto& [termId, weight] : weights) {
    query.add(termId, false);
    query.find(termId);
    query.setWeight(weight);
  }
  return query;
}

// Rows 3 and 9 tie at 0.5 (3: 0.5*0.5 + 0.5*0.5; 9: 0.5*1), row 7 scores
// 0.5*0.25 + 0.25*1 = 0.375, row 12 scores -0.5 and is never listed.
constexpr const char* kDotModel =
    "3 1 1 0.5 1  0  2 1 0.5 1  0  \n"
    "7 1 1 0.25 1  0  3 1 1 1  0  \n"
    "9 2 1 1 1  0  \n"
    "12 4 1 -1 1  0  \n";

TEST(DocumentRankerTest, DotProductOrdersByScoreThenRowAndCutsAtK) {
  DocTermMatrix model;
  const int32_t lines = loadModel(kDotModel, model);
  DocumentRanker ranker(model, lines);
  const SparseVector query = queryOf({{1, 0.5f}, {2, 0.5f}, {3, 0.25f}, {4, 0.5f}});
  struct DepthCase {
    int32_t k;
    const char* ranking;
  };
  static const DepthCase kCases[] = {
      {10, "3:0.500000 9:0.500000 7:0.375000"},
      {2, "3:0.500000 9:0.500000"},
      {1, "3:0.500000"},
  };
  // The accumulators are reset after each query, so repeating it changes nothing.
  for (const DepthCase& c : kCases) EXPECT_EQ(dump(ranker.rankByDotProduct(query, c.k)), c.ranking);
  EXPECT_EQ(dump(ranker.rankByDotProduct(SparseVector(), 10)), "");
  EXPECT_EQ(dump(ranker.rankByDotProduct(queryOf({{5, 1.0f}}), 10)), "");
}

TEST(DocumentRankerTest, TiesGoByDocnoInDecreasingByteOrder) {
  DocTermMatrix model;
  const int32_t lines = loadModel(kDotModel, model);
  const SparseVector query = queryOf({{1, 0.5f}, {2, 0.5f}, {3, 0.25f}, {4, 0.5f}});
  struct NameCase {
    std::string row3;
    std::string row9;
    const char* ranking;
  };
  const NameCase cases[] = {
      {"doc-a", "doc-b", "9:0.500000"},  // "doc-b" > "doc-a"
      {"doc10", "doc9", "9:0.500000"},   // bytes, not numbers: '9' > '1'
      {"z", "\xe9", "9:0.500000"},       // byte 233 above 'z'
      {"doc9", "doc10", "3:0.500000"},  {"same", "same", "3:0.500000"},  // equal names: lower row
  };
  for (const NameCase& c : cases) {
    std::vector<std::string> docnos(10);
    docnos[3] = c.row3;
    docnos[9] = c.row9;
    DocumentRanker ranker(model, lines, docnos);
    // The tie is broken at the cut-off too.
    EXPECT_EQ(dump(ranker.rankByDotProduct(query, 1)), c.ranking) << c.row3 << " " << c.row9;
  }
}

TEST(DocumentRankerTest, DotProductSumsInSinglePrecisionInTermOrder) {
  // Products 1, 2^-24 and 2^-24: in single precision each addition to 1
  // rounds back to 1, where a double sum would give 1 + 2^-23.
  DocTermMatrix model;
  const int32_t lines =
      loadModel("0 1 1 1 1  0  2 1 0.000244140625 1  0  3 1 0.000244140625 1  0  \n", model);
  DocumentRanker ranker(model, lines);
  const SparseVector query = queryOf({{1, 1.0f}, {2, 0.000244140625f}, {3, 0.000244140625f}});
  const std::vector<DocumentRanker::RankedDocument> ranked = ranker.rankByDotProduct(query, 1);
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_EQ(ranked[0].score, 1.0);
}

// The model the scorers are checked on by hand: row 0 holds t1 twice and t2
// once (dl 3), row 1 t1 once (dl 1), row 2 t3 four times (dl 4).
constexpr const char* kScoredModel =
    "0 1 2 0.5 1  0  2 1 0.5 1  0  \n"
    "1 1 1 1 1  0  \n"
    "2 3 4 1 1  0  \n";

TEST(DocumentRankerTest, Bm25AgainstHandComputedScores) {
  // N = 3 lines; dl = 3, 1, 4; avgdl = 8/3.
  // t1 (df 2): idf = ln(1 + 1.5 / 2.5) = ln 1.6 = 0.470003629.
  //   row 0, tf 2: K = 1.2 (0.25 + 0.75 * 3 / (8/3)) = 1.3125,
  //                0.470003629 * 2 * 2.2 / (2 + 1.3125) = 0.624306708;
  //   row 1, tf 1: K = 1.2 (0.25 + 0.75 * 1 / (8/3)) = 0.6375,
  //                0.470003629 * 1 * 2.2 / (1 + 0.6375) = 0.631455258.
  // t3 (df 1): idf = ln(1 + 2.5 / 1.5) = 0.980829253;
  //   row 2, tf 4: K = 1.2 (0.25 + 0.75 * 4 / (8/3)) = 1.65,
  //                0.980829253 * 4 * 2.2 / (4 + 1.65) = 1.527663261.
  // t2 (df 7 > N, taken as 3): idf = ln(1 + 0.5 / 3.5) = 0.133531393;
  //   row 0, tf 1: 0.133531393 * 2.2 / (1 + 1.3125) = 0.127035271.
  DocTermMatrix model;
  const int32_t lines = loadModel(kScoredModel, model);
  ASSERT_EQ(lines, 3);
  DocumentRanker ranker(model, lines, {}, Bm25Parameters{1.2, 0.75});
  EXPECT_DOUBLE_EQ(ranker.averageDocumentLength(), 8.0 / 3.0);
  const TermRecord t1 = termRecord(1, 2);
  const TermRecord t2 = termRecord(2, 7);
  const TermRecord t3 = termRecord(3, 1);

  std::vector<DocumentRanker::RankedDocument> ranked = ranker.rankByBm25({&t1}, 10);
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0].row, 1);  // the shorter document wins despite its lower tf
  EXPECT_NEAR(ranked[0].score, 0.631455258, 1e-9);
  EXPECT_NEAR(ranked[1].score, 0.624306708, 1e-9);

  // Each occurrence of a query term counts.
  ranked = ranker.rankByBm25({&t1, &t3, &t1}, 10);
  ASSERT_EQ(ranked.size(), 3u);
  EXPECT_EQ(dump(ranked), "2:1.527663 1:1.262911 0:1.248613");

  ranked = ranker.rankByBm25({&t2}, 10);
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_NEAR(ranked[0].score, 0.127035271, 1e-9);

  // k1 0 counts presence only, whatever b: each row scores idf of t1.
  DocumentRanker presence(model, lines, {}, Bm25Parameters{0.0, 0.3});
  EXPECT_EQ(dump(presence.rankByBm25({&t1}, 10)), "0:0.470004 1:0.470004");
  // b 0 leaves the length out: tf 2 gives 0.470003629 * 2 * 2.2 / 3.2 =
  // 0.646255, tf 1 0.470003629 * 2.2 / 2.2.
  DocumentRanker unnormalised(model, lines, {}, Bm25Parameters{1.2, 0.0});
  EXPECT_EQ(dump(unnormalised.rankByBm25({&t1}, 10)), "0:0.646255 1:0.470004");
}

// A row longer than 2^32 counts keeps its whole length in BM25 (the ranker
// keeps short lengths in four bytes, longer ones in eight).
TEST(DocumentRankerTest, RowsLongerThanFourBytesCountKeepTheirLength) {
  DocTermMatrix model;
  const int32_t lines = loadModel(
      "0 1 1 1 1  0  5 2000000000 1 1  0  6 2000000000 1 1  0  7 2000000000 1 1  0  \n"
      "1 1 1 1 1  0  \n",
      model);
  ASSERT_EQ(lines, 2);
  DocumentRanker ranker(model, lines, {}, Bm25Parameters{1.2, 0.75});
  EXPECT_EQ(ranker.documentLength(0), 6000000001);
  EXPECT_EQ(ranker.documentLength(1), 1);
  const double average = 6000000002.0 / 2.0;
  EXPECT_DOUBLE_EQ(ranker.averageDocumentLength(), average);
  const TermRecord t1 = termRecord(1, 2);
  const double idf = std::log(1.0 + 0.5 / 2.5);
  auto part = [&](double dl) { return idf * 2.2 / (1.0 + 1.2 * (0.25 + 0.75 * dl / average)); };
  const std::vector<DocumentRanker::RankedDocument> ranked = ranker.rankByBm25({&t1}, 10);
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[1].row, 0);
  EXPECT_NEAR(ranked[1].score, part(6000000001.0), 1e-12);
  EXPECT_NEAR(ranked[0].score, part(1.0), 1e-12);
}

TEST(DocumentRankerTest, QueryLikelihoodAndInL2AgainstHandComputedScores) {
  // kScoredModel: N 3, L 8, avgdl 8/3; cf t1 3, t2 1, t3 4.
  DocTermMatrix model;
  const int32_t lines = loadModel(kScoredModel, model);
  const TermRecord t1 = termRecord(1, 2);
  const TermRecord t2 = termRecord(2, 7);  // beyond N: held to 3
  const TermRecord t3 = termRecord(3, 1);
  const TermRecord unknown = termRecord(9, 1);
  // Query likelihood, mu 2, query t1 t3: p(t1) = 3/8, p(t3) = 4/8.
  //   row 0: ln(1 + 2 / 0.75) + 2 ln(2 / 5) = 1.299283 - 1.832581
  //   row 1: ln(1 + 1 / 0.75) + 2 ln(2 / 3) = 0.847298 - 0.810930
  //   row 2: ln(1 + 4 / 1)    + 2 ln(2 / 6) = 1.609438 - 2.197225
  // The scores are negative but listed: every row holds a query term.
  // InL2, query t1 t3, c 1: informativeness t1 log2(4 / 2.5), t3 log2(4 /
  // 1.5); tfn row 0 2 log2(1 + (8/3) / 3), row 1 log2(1 + 8/3), row 2 4
  // log2(1 + (8/3) / 4); a part is tfn / (tfn + 1) times informativeness.
  // With c 3 the short rows gain less than the long one.
  struct ModelCase {
    ScoringModel::Kind kind;
    double mu;
    double c;
    std::vector<DocumentRanker::WeightedTerm> terms;
    std::vector<std::pair<int32_t, double>> ranking;
  };
  const ModelCase cases[] = {
      {ScoringModel::Kind::kDirichlet,
       2.0,
       1.0,
       {{&t1, 1.0}, {&t3, 1.0}},
       {{1, 0.03636764417087457}, {0, -0.5332984796180491}, {2, -0.5877866649021193}}},
      // Twice the weight on every term doubles every score.
      {ScoringModel::Kind::kDirichlet,
       2.0,
       1.0,
       {{&t1, 2.0}, {&t3, 2.0}},
       {{1, 2 * 0.03636764417087457}, {0, 2 * -0.5332984796180491}, {2, 2 * -0.5877866649021193}}},
      {ScoringModel::Kind::kDfr,
       1000.0,
       1.0,
       {{&t1, 1.0}, {&t3, 1.0}},
       {{2, 1.0566061852485213}, {1, 0.44217724863978997}, {0, 0.438899487251656}}},
      {ScoringModel::Kind::kDfr,
       1000.0,
       3.0,
       {{&t1, 1.0}, {&t3, 1.0}},
       {{2, 1.2222491590916842}, {0, 0.535288008704728}, {1, 0.5154618090370241}}},
      // df beyond N; a term without postings changes nothing.
      {ScoringModel::Kind::kDfr,
       1000.0,
       1.0,
       {{&t1, 1.0}, {&t2, 1.0}, {&unknown, 1.0}},
       {{0, 0.5310797535261463}, {1, 0.44217724863978997}}},
      {ScoringModel::Kind::kDirichlet, 2.0, 1.0, {{&unknown, 1.0}}, {}},
  };
  DocumentRanker ranker(model, lines);
  DocumentRanker::Scratch scratch;
  for (const ModelCase& c : cases) {
    ranker.setScoringModel(ScoringModel{c.kind, c.mu, c.c});
    // Twice: the accumulators start from nothing for every query.
    for (int repeat = 0; repeat < 2; ++repeat) {
      const std::vector<DocumentRanker::RankedDocument> ranked =
          ranker.rankByModel(c.kind, c.terms, 10, scratch);
      ASSERT_EQ(ranked.size(), c.ranking.size()) << scoreName(c.kind) << " " << c.c;
      for (size_t i = 0; i < ranked.size(); ++i) {
        EXPECT_EQ(ranked[i].row, c.ranking[i].first) << scoreName(c.kind) << " " << i;
        EXPECT_DOUBLE_EQ(ranked[i].score, c.ranking[i].second) << scoreName(c.kind) << " " << i;
      }
    }
  }
  // BM25 by the same call is the weighted BM25 ranking.
  EXPECT_EQ(dump(ranker.rankByModel(ScoringModel::Kind::kBm25, {{&t1, 1.0}}, 10, scratch)),
            dump(ranker.rankByWeightedBm25({{&t1, 1.0}}, 10)));
}

}  // namespace

namespace {

// A model where many rows tie: counts 1 to 3 and lengths from a few values,
// over 12 terms of falling frequency, in 2,500 rows spread over the slots.
struct TieModel {
  DocTermMatrix model;
  std::vector<TermRecord> records;
  std::vector<std::string> docnos;

  TieModel() {
    records.resize(12);
    unsigned state = 7;
    for (int r = 0; r < 2500; ++r) {
      const int row = r * 12 % DocTermMatrix::kMatrixRows;
      std::string tokens;
      for (int t = 0; t < 12; ++t) {
        state = state * 1103515245u + 12345u;
        if ((state >> 16) % (t + 2) != 0) continue;
        const int count = 1 + static_cast<int>((state >> 8) % 3);
        tokens += std::to_string(t) + " " + std::to_string(count) + " 0.5 1 0  ";
        ++records[static_cast<size_t>(t)].documentFrequency;
      }
      if (!tokens.empty()) model.row(row).addEntryTokens(tokens, false);
    }
    for (int t = 0; t < 12; ++t) records[static_cast<size_t>(t)].termId = t;
    // Docnos repeat, so equal scores fall back on the row number too.
    for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r)
      docnos.push_back("n" + std::to_string(r % 7));
  }
};

std::string exact(const std::vector<DocumentRanker::RankedDocument>& ranked) {
  std::string out;
  for (const DocumentRanker::RankedDocument& document : ranked) {
    char score[32];
    std::snprintf(score, sizeof(score), "%.17g", document.score);
    out += std::to_string(document.row) + ":" + score + " ";
  }
  return out;
}

}  // namespace

// Neither skipping nor scoring a term at a time changes the ranking: the
// same rows, scores and order as the plain exhaustive scoring for every
// depth, parameter setting and query, ties at the k-th place included. With
// a floor (the k-th score of other shards), each keeps exactly those of the
// k best that reach it. Matches are counted as exhaustive scoring counts
// them.
TEST(DocumentRankerTest, SkippingAndAccumulatingGiveTheExhaustiveRanking) {
  TieModel fixture;
  DocumentRanker ranker(fixture.model, 2600, fixture.docnos);
  const std::vector<std::vector<int>> queries = {
      {0}, {11}, {0, 11}, {3, 7, 7, 9}, {1, 2, 3, 4, 5}, {10, 0, 10}, {5, 6, 8, 11, 2}};
  const std::vector<Bm25Parameters> settings = {{1.2, 0.75}, {0.0, 0.75}, {1.2, 0.0}, {2.0, 1.0}};
  struct Way {
    const char* name;
    uint64_t accumulateLimit;
  };
  const std::vector<Way> ways = {{"skipping", 0}, {"accumulating", UINT64_MAX}};
  size_t compared = 0;
  DocumentRanker::Scratch scratch;
  for (const Bm25Parameters& bm25 : settings) {
    ranker.setBm25Parameters(bm25);
    for (const std::vector<int>& query : queries) {
      std::vector<const TermRecord*> terms;
      terms.reserve(query.size());
      for (int t : query) terms.push_back(&fixture.records[static_cast<size_t>(t)]);
      for (int32_t k : {1, 2, 5, 17, 100, 1000, 5000}) {
        ranker.setExhaustive(true);
        const std::vector<DocumentRanker::RankedDocument> expected =
            ranker.rankByBm25(terms, k, scratch);
        const size_t matches = scratch.matchedRows();
        ranker.setExhaustive(false);
        // Floors at, between and beyond the scores of the ranking.
        std::vector<double> floors = {-std::numeric_limits<double>::infinity(), 0.0};
        if (!expected.empty()) {
          const double last = expected.back().score;
          floors.insert(floors.end(),
                        {last, std::nextafter(last, 0.0), expected[expected.size() / 2].score,
                         expected.front().score * 2});
        }
        for (const Way& way : ways) {
          ranker.setAccumulateLimit(way.accumulateLimit);
          for (double floor : floors) {
            std::vector<DocumentRanker::RankedDocument> reaching;
            for (const DocumentRanker::RankedDocument& document : expected) {
              if (!(document.score < floor)) reaching.push_back(document);
            }
            EXPECT_EQ(exact(ranker.rankByBm25(terms, k, scratch, floor)), exact(reaching))
                << way.name << " k1 " << bm25.k1 << " b " << bm25.b << " k " << k << " terms "
                << terms.size() << " floor " << floor;
            ++compared;
          }
          EXPECT_EQ(ranker.countBm25Matches(terms, scratch), matches) << way.name;
        }
        ranker.setAccumulateLimit(DocumentRanker::kAccumulateLimit);
      }
    }
  }
  EXPECT_GT(compared, settings.size() * queries.size() * 7 * ways.size() * 2);
}

}  // namespace toolchain
