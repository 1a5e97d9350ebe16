#include "search-engine/query_runner.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "search-engine/document_text.h"
#include "search-engine/search_query.h"
#include "search-engine/snippet_finder.h"

namespace toolchain {

namespace {

// The documents a ranking of `text` alone finds; what its weighting says is
// appended to `console`.
std::unordered_set<int32_t> documentsHolding(const SearchEngine& engine, std::string_view text,
                                             std::string& console) {
  SearchOptions options;
  options.k = 0;
  // A filter that keeps all: every matching document is listed.
  const SearchEngine::DocumentFilter all = [](int32_t) { return true; };
  const SearchResponse found = engine.search(text, options, &all);
  console += found.console;
  return std::unordered_set<int32_t>(found.documents.begin(), found.documents.end());
}

size_t countWords(std::string_view text) {
  size_t count = 0;
  bool inWord = false;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!blank && !inWord) ++count;
    inWord = !blank;
  }
  return count;
}

// A phrase to find in the text: its processed terms, in order, and how many
// words may stand between two of them (the stopwords it dropped).
struct Phrase {
  std::vector<std::string> terms;
  size_t slack = 0;
};

// True when `words` (every word of a piece of text) hold the phrase.
bool holdsIn(const std::vector<SnippetFinder::Match>& words, const Phrase& phrase) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].term == nullptr || *words[i].term != phrase.terms[0]) continue;
    size_t at = i;
    size_t next = 1;
    while (next < phrase.terms.size()) {
      size_t j = at + 1;
      const size_t last = std::min(words.size(), at + 2 + phrase.slack);
      while (j < last && (words[j].term == nullptr || *words[j].term != phrase.terms[next])) ++j;
      if (j >= last) break;
      at = j;
      ++next;
    }
    if (next == phrase.terms.size()) return true;
  }
  return false;
}

bool documentHolds(const SearchEngine& engine, int32_t document, const Phrase& phrase) {
  if (phrase.terms.empty()) return true;
  DocumentText text(engine.documentSource(document));
  if (!text.isOpen()) return false;
  SnippetFinder finder(phrase.terms);
  // Blocks with the end of the previous one before them, so that a phrase
  // across two blocks is seen.
  constexpr size_t kOverlapBytes = 512;
  std::string block;
  std::string chunk(SnippetFinder::kReadBlockBytes, '\0');
  uint64_t scanned = 0;
  while (scanned < SnippetFinder::kScanBudgetBytes) {
    const size_t got = text.read(chunk.data(), chunk.size());
    if (got == 0) break;
    scanned += got;
    block.erase(0, block.size() > kOverlapBytes ? block.size() - kOverlapBytes : 0);
    block.append(chunk, 0, got);
    if (holdsIn(finder.matchesIn(block, true), phrase)) return true;
  }
  return false;
}

}  // namespace

SearchResponse runSearchQuery(const SearchEngine& engine, std::string_view text,
                              const SearchOptions& options) {
  const SearchQuery query = parseSearchQuery(text);
  if (!query.operators) return engine.search(text, options);
  // What the rankings of the words say, in the order they ran.
  std::string console;
  std::vector<std::unordered_set<int32_t>> required;
  // A word that analysis drops (a stopword) asks for nothing.
  for (const std::string& word : query.required) {
    if (!engine.queryTerms(word).empty())
      required.push_back(documentsHolding(engine, word, console));
  }
  std::vector<std::unordered_set<int32_t>> excluded;
  std::vector<Phrase> excludedPhrases;
  for (const std::string& atom : query.excluded) {
    if (engine.queryTerms(atom).empty()) continue;
    excluded.push_back(documentsHolding(engine, atom, console));
    excludedPhrases.push_back(Phrase{engine.queryTerms(atom), countWords(atom)});
  }
  std::vector<Phrase> phrases;
  for (const std::string& atom : query.phrases) {
    phrases.push_back(Phrase{engine.queryTerms(atom), countWords(atom)});
    // Every word of the phrase must be held first.
    for (const std::string& term : phrases.back().terms)
      required.push_back(documentsHolding(engine, term, console));
  }
  for (Phrase& phrase : excludedPhrases) {
    phrase.slack = phrase.slack > phrase.terms.size() ? phrase.slack - phrase.terms.size() : 0;
  }
  for (Phrase& phrase : phrases) {
    phrase.slack = phrase.slack > phrase.terms.size() ? phrase.slack - phrase.terms.size() : 0;
  }
  const SearchEngine::DocumentFilter keep = [&](int32_t document) {
    for (const auto& holding : required) {
      if (!holding.contains(document)) return false;
    }
    for (size_t i = 0; i < excluded.size(); ++i) {
      if (!excluded[i].contains(document)) continue;
      // A word (or every word of a phrase) is held: a phrase is excluded only
      // where its words stand side by side.
      if (excludedPhrases[i].terms.size() <= 1) return false;
      if (documentHolds(engine, document, excludedPhrases[i])) return false;
    }
    for (const Phrase& phrase : phrases) {
      if (phrase.terms.size() <= 1) continue;
      if (!documentHolds(engine, document, phrase)) return false;
    }
    return true;
  };
  SearchResponse response = engine.search(query.ranked, options, &keep);
  response.console.insert(0, console);
  return response;
}

}  // namespace toolchain
