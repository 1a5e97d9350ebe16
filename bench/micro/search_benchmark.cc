// What one query costs search once the index is open: the queries of a file
// answered one after another over a real index, as search answers the lines
// of its standard input (the ten best hits with their snippets), and the
// same with the count of every match (--count, --json and the page ask for
// it). The index and the queries come from the environment:
//   SEARCH_BENCH_INDEX    an index directory of tarnix --trace
//   SEARCH_BENCH_QUERIES  a file of one query a line
//   SEARCH_BENCH_SCORE    bm25 (the default) or dot
// Without them the benchmarks say so and measure nothing. The time shown is
// per query (the mean over the file).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "search-engine/search_engine.h"
#include "search-engine/search_options.h"

namespace toolchain {

namespace {

struct SearchFixture {
  std::unique_ptr<SearchEngine> engine;
  std::vector<std::string> queries;
  SearchOptions options;
  std::string missing;

  SearchFixture() {
    const char* index = std::getenv("SEARCH_BENCH_INDEX");
    const char* queryFile = std::getenv("SEARCH_BENCH_QUERIES");
    if (index == nullptr || queryFile == nullptr) {
      missing = "set SEARCH_BENCH_INDEX and SEARCH_BENCH_QUERIES";
      return;
    }
    std::ifstream in(queryFile);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) queries.push_back(line);
    }
    if (queries.empty()) {
      missing = std::string("no queries in ") + queryFile;
      return;
    }
    const char* score = std::getenv("SEARCH_BENCH_SCORE");
    options.bm25 = score == nullptr || std::string(score) != "dot";
    if (options.bm25) options.scoring.kind = ScoringModel::Kind::kBm25;
    engine = std::make_unique<SearchEngine>(index, 1);
    engine->locateDocuments(index);
  }
};

SearchFixture& fixture() {
  static SearchFixture shared;
  return shared;
}

void answerQueries(benchmark::State& state, bool countMatches) {
  SearchFixture& at = fixture();
  if (at.engine == nullptr) {
    state.SkipWithError(at.missing.c_str());
    return;
  }
  SearchOptions options = at.options;
  options.countMatches = countMatches;
  for (auto _ : state) {
    for (const std::string& query : at.queries) {
      benchmark::DoNotOptimize(at.engine->search(query, options));
    }
  }
  state.counters["per_query"] = benchmark::Counter(
      static_cast<double>(at.queries.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SearchTenHits(benchmark::State& state) { answerQueries(state, false); }
BENCHMARK(BM_SearchTenHits)->Unit(benchmark::kMillisecond);

void BM_SearchTenHitsCounted(benchmark::State& state) { answerQueries(state, true); }
BENCHMARK(BM_SearchTenHitsCounted)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace toolchain
