// Vocabulary lookups: whole keys through findTerm (marlet and search look up
// every query term so) and piece by piece through descend (the phrase
// windows of the postings pass).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/micro/synthetic_text.h"
#include "index-model/term_trie.h"

namespace toolchain {

namespace {

// Every word of `text`'s vocabulary, numbered.
void fillTrie(TermTrie& trie, const SyntheticText& text) {
  for (const std::string& word : text.vocabulary()) trie.insertTerm(word);
  trie.numberTerms();
}

void BM_TrieFindTerm(benchmark::State& state) {
  const SyntheticText text(static_cast<size_t>(state.range(0)));
  TermTrie trie;
  fillTrie(trie, text);
  const std::vector<std::string> lookups = text.words(4096, 11);
  for (auto _ : state) {
    for (const std::string& key : lookups) benchmark::DoNotOptimize(trie.findTerm(key));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lookups.size()));
}
BENCHMARK(BM_TrieFindTerm)->Arg(1000)->Arg(100000);

// Two-word keys looked up as the phrase step does: the first word from the
// root, then a blank and the second word from where the first ended.
void BM_TrieDescendPhrase(benchmark::State& state) {
  const SyntheticText text(static_cast<size_t>(state.range(0)));
  TermTrie trie;
  const std::vector<std::string> words = text.words(8192, 13);
  for (size_t i = 0; i + 1 < words.size(); i += 2) trie.insertTerm(words[i] + " " + words[i + 1]);
  fillTrie(trie, text);
  for (auto _ : state) {
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      TermTrie::Position at = trie.descend(trie.rootPosition(), words[i]);
      at = trie.descend(at, " ");
      at = trie.descend(at, words[i + 1]);
      benchmark::DoNotOptimize(trie.recordAt(at));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size() - 1));
}
BENCHMARK(BM_TrieDescendPhrase)->Arg(100000);

}  // namespace

}  // namespace toolchain
