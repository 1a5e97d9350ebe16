// Stem counting, the first pass's inner loop: each token is looked up among
// the texts the worker met, stemmed at its first meeting, checked against
// the stopword table and counted on its stem.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/micro/synthetic_text.h"
#include "index-passes/stem_counter.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

namespace {

// One worker's counter over `range(0)` documents of 200 tokens each, a
// fresh counter per iteration; a few of the most frequent words are
// stopwords.
void BM_CountTokens(benchmark::State& state) {
  const SyntheticText text(50000);
  const int64_t documents = state.range(0);
  const std::vector<std::string> tokens = text.words(static_cast<size_t>(documents) * 200, 19);
  StopwordTable stopwords;
  for (size_t rank = 0; rank < 20; ++rank) {
    const std::string& word = text.vocabulary()[rank];
    stopwords.addEntry(stopwordHash(word), word);
  }
  for (auto _ : state) {
    StemCounter counter;
    for (size_t i = 0; i < tokens.size(); ++i) {
      counter.countToken(tokens[i], true, &stopwords, 1, i / 200);
    }
    benchmark::DoNotOptimize(counter.stemCount());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tokens.size()));
}
BENCHMARK(BM_CountTokens)->Arg(500)->Unit(benchmark::kMillisecond);

// Counting then putting the stems in key order, ready to be added to the
// vocabulary.
void BM_CountAndSortStems(benchmark::State& state) {
  const SyntheticText text(50000);
  const std::vector<std::string> tokens = text.words(100000, 23);
  for (auto _ : state) {
    StemCounter counter;
    for (size_t i = 0; i < tokens.size(); ++i)
      counter.countToken(tokens[i], false, nullptr, 0, i / 200);
    counter.sortStems();
    benchmark::DoNotOptimize(counter.stemCount());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tokens.size()));
}
BENCHMARK(BM_CountAndSortStems)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace toolchain
