// Ranking one query over a loaded model: the dot product of the query vector
// with the rows and BM25 over the query's terms, as marlet --rank and search
// rank each query.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/micro/synthetic_text.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/sparse_vector.h"
#include "index-model/term_record.h"
#include "ranking/document_ranker.h"

namespace toolchain {

namespace {

constexpr int32_t kDocuments = 20000;
constexpr size_t kTermsPerDocument = 150;
constexpr size_t kVocabulary = 50000;

// A model of kDocuments rows whose terms are drawn with a skewed frequency
// (term number = frequency rank), each row's weights normalised to length 1,
// the ranker built over it, and a vocabulary record per term with its
// document frequency.
struct RankingFixture {
  RankingFixture() : text(kVocabulary), records(kVocabulary) {
    auto model = std::make_unique<DocTermMatrix>();
    for (int32_t row = 0; row < kDocuments; ++row) {
      SparseVector& vector = model->row(row);
      for (const std::string& word :
           text.words(kTermsPerDocument, static_cast<uint64_t>(row) + 1000)) {
        vector.add(rankOf(word), false);
      }
      const float weight = 1.0f / std::sqrt(static_cast<float>(vector.size()));
      for (bool more = vector.first(); more; more = vector.next()) {
        vector.setWeight(weight);
        ++records[static_cast<size_t>(vector.currentTermId())].documentFrequency;
      }
    }
    for (size_t id = 0; id < records.size(); ++id) records[id].termId = static_cast<int32_t>(id);
    std::vector<std::string> docnos;
    docnos.reserve(kDocuments);
    for (int32_t row = 0; row < kDocuments; ++row) docnos.push_back("doc" + std::to_string(row));
    ranker = std::make_unique<DocumentRanker>(*model, kDocuments, std::move(docnos));
  }

  // The term number of a vocabulary word: its frequency rank.
  int32_t rankOf(const std::string& word) {
    if (rank_of_.empty()) {
      for (size_t rank = 0; rank < text.vocabulary().size(); ++rank) {
        rank_of_.emplace(text.vocabulary()[rank], static_cast<int32_t>(rank));
      }
    }
    return rank_of_.at(word);
  }

  SyntheticText text;
  std::vector<TermRecord> records;
  std::unique_ptr<DocumentRanker> ranker;

 private:
  std::unordered_map<std::string, int32_t> rank_of_;
};

RankingFixture& fixture() {
  static RankingFixture shared;
  return shared;
}

// The term numbers of a query of `length` words.
std::vector<int32_t> queryTerms(RankingFixture& at, size_t length) {
  std::vector<int32_t> terms;
  for (const std::string& word : at.text.words(length, 77)) terms.push_back(at.rankOf(word));
  return terms;
}

void BM_RankDotProduct(benchmark::State& state) {
  RankingFixture& at = fixture();
  SparseVector query;
  for (int32_t term : queryTerms(at, static_cast<size_t>(state.range(0)))) query.add(term, false);
  for (bool more = query.first(); more; more = query.next()) query.setWeight(0.5f);
  DocumentRanker::Scratch scratch;
  for (auto _ : state) {
    benchmark::DoNotOptimize(at.ranker->rankByDotProduct(query, 1000, scratch));
  }
}
BENCHMARK(BM_RankDotProduct)->Arg(3)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_RankBm25(benchmark::State& state) {
  RankingFixture& at = fixture();
  std::vector<const TermRecord*> terms;
  for (int32_t term : queryTerms(at, static_cast<size_t>(state.range(0)))) {
    terms.push_back(&at.records[static_cast<size_t>(term)]);
  }
  DocumentRanker::Scratch scratch;
  for (auto _ : state) {
    benchmark::DoNotOptimize(at.ranker->rankByBm25(terms, 1000, scratch));
  }
}
BENCHMARK(BM_RankBm25)->Arg(3)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace toolchain
