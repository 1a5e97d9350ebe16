// The scanner and the stemmer: the first steps every document and query
// goes through.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/micro/synthetic_text.h"
#include "text-analysis/analysis_settings.h"
#include "text-analysis/porter_stemmer.h"
#include "text-analysis/token_list.h"
#include "text-analysis/token_scanner.h"

namespace toolchain {

namespace {

// The analysis of an index built without --split-hyphens.
const AnalysisSettings kDefaultAnalysis{};

// A text file of about `bytes` bytes in the system's temporary folder,
// removed when the benchmark ends.
class ScratchTextFile {
 public:
  explicit ScratchTextFile(size_t bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("micro-scan-" + std::to_string(getpid()) + "-" + std::to_string(bytes) + ".txt")) {
    std::ofstream out(path_, std::ios::binary);
    out << SyntheticText(20000).text(bytes, 3);
  }
  ~ScratchTextFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  std::string path() const { return path_.string(); }
  int64_t size() const { return static_cast<int64_t>(std::filesystem::file_size(path_)); }

 private:
  std::filesystem::path path_;
};

// scanFile over one file, handing each token to a sink, as the indexing
// pass reads a document.
void BM_ScanFile(benchmark::State& state) {
  const ScratchTextFile file(static_cast<size_t>(state.range(0)));
  int64_t tokens = 0;
  const TokenSink count = [&tokens](int32_t, std::string_view) { ++tokens; };
  for (auto _ : state) {
    scanFile(file.path(), kDefaultAnalysis, count);
  }
  benchmark::DoNotOptimize(tokens);
  state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ScanFile)->Arg(4 << 10)->Arg(1 << 20);

// scanText over a typed query's worth of text, appending to a list, as
// marlet and search read a query.
void BM_ScanText(benchmark::State& state) {
  const std::string text = SyntheticText(20000).text(static_cast<size_t>(state.range(0)), 5);
  TokenList list;
  for (auto _ : state) {
    list.clear();
    scanText(text, kDefaultAnalysis, list);
    benchmark::DoNotOptimize(list.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScanText)->Arg(64)->Arg(64 << 10);

// stemWord on words drawn with a skewed frequency (each a fresh copy, since
// stemming works in place).
void BM_StemWord(benchmark::State& state) {
  const std::vector<std::string> words = SyntheticText(20000).words(4096, 7);
  std::string word;
  for (auto _ : state) {
    for (const std::string& original : words) {
      word.assign(original);
      benchmark::DoNotOptimize(stemWord(word));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
}
BENCHMARK(BM_StemWord);

}  // namespace

}  // namespace toolchain
