/*
 * Counts how often each stem occurs and in how many documents, then adds the totals to a
 * vocabulary trie. countToken finds a token's stem number through the texts_ cache, countStem
 * updates the counts under that number in stems_, and addTo carries them over. The tokens of one
 * document must arrive together, since a stem remembers just the last document that held it.
 */
#include "index-builder/term_counter.h"

#include <limits>

#include "text-analysis/porter_stemmer.h"

int32_t TermCounter::stemIndex(const std::string& stem) {
  auto found = stem_index_.find(std::string_view(stem));
  if (found != stem_index_.end()) return found->second;
  const int32_t index = static_cast<int32_t>(stems_.size());
  auto inserted = stem_index_.emplace(stem, index).first;
  stems_.emplace_back().text = inserted->first;
  return index;
}

void TermCounter::countStem(int32_t stem, uint64_t document) {
  // countToken leaves facts.stem at its default when stemming yields an empty text; a negative
  // number has no slot in stems_.
  if (stem < 0) return;
  StemCount& count = stems_[static_cast<size_t>(stem)];
  count.occurrences += 1;
  // Documents 5, 5, 7 add two; `counted` lets the first occurrence count whatever lastDocument
  // holds.
  if (!count.counted || count.lastDocument != document) {
    count.documents += 1;
    count.lastDocument = document;
    count.counted = true;
  }
}

void TermCounter::countToken(std::string_view token, bool removable,
                             const StopwordTable* stopwords, uint32_t stopwordVersion,
                             uint64_t document) {
  auto found = texts_.find(token);
  if (found == texts_.end()) {
    if (token.size() > kMaxRememberedBytes || texts_.size() >= kMaxRememberedTexts) {
      // Tested before stemIndex, so a stopword that is not remembered registers no stem.
      if (removable && stopwords != nullptr && stopwords->contains(token)) return;
      scratch_.assign(token);
      stemWord(scratch_);
      if (!scratch_.empty()) countStem(stemIndex(scratch_), document);
      return;
    }
    TextFacts facts;
    scratch_.assign(token);
    stemWord(scratch_);
    if (!scratch_.empty()) facts.stem = stemIndex(scratch_);
    found = texts_.emplace(std::string(token), facts).first;
  }
  TextFacts& facts = found->second;
  if (removable && stopwords != nullptr) {
    if (facts.stopwordVersion != stopwordVersion) {
      facts.stopword = stopwords->contains(token);
      facts.stopwordVersion = stopwordVersion;
    }
    if (facts.stopword) return;
  }
  countStem(facts.stem, document);
}

void TermCounter::addTo(TermTrie& vocabulary) const {
  constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();
  for (const StemCount& count : stems_) {
    // A stem met only as the stem of stopwords was never counted.
    if (count.occurrences == 0) continue;
    TermRecord& record = vocabulary.recordFor(count.text);
    int64_t occurrences = int64_t{record.occurrences} + count.occurrences;
    // The sum is made in 64 bits and capped: 2147483000 + 1000 is stored as 2147483647.
    record.occurrences = static_cast<int32_t>(occurrences < kMaxCount ? occurrences : kMaxCount);
    record.documentFrequency += count.documents;
    record.uncounted = false;
  }
}
