/*
 * Remembers, for each distinct token, the answers the index passes ask for again and again: its
 * stem's vocabulary record, whether it is a stopword, and the trie position after the token and a
 * blank. Tokens live in an open-addressing hash table; entryOf finds or adds an entry, and the
 * other methods fill its fields on first use. A null entry (token too long, table full) only means
 * that the answer is worked out afresh. Kept record pointers and positions belong to one
 * vocabulary, whose records must not move.
 */
#include "index-builder/token_catalog.h"

#include <algorithm>
#include <cstring>

#include "index-builder/fingerprint.h"
#include "text-analysis/porter_stemmer.h"

namespace {

// A power of two, which doubling preserves, because slots are picked with size - 1 as a bit mask.
constexpr size_t kFirstCapacity = 1024;

// Counts one occurrence in `document` on an existing record, as a counted
// TermTrie::addOccurrence call does.
void countOn(TermRecord& record, int32_t document) {
  countOccurrence(record);
  // Only a change of document raises the frequency, so the documents must come one after another:
  // occurrences in 7, 7, 8 on a record last seen in 6 add 2.
  if (record.lastDocument != document) {
    record.documentFrequency += 1;
    record.lastDocument = document;
    record.uncounted = false;
  }
}

}  // namespace

std::string_view TokenCatalog::textOf(const Entry& entry) const {
  // `state` holds the length plus one, which leaves 0 for a free slot and 1 for the empty token.
  size_t length = entry.state - 1u;
  if (length <= kInlineBytes) return std::string_view(entry.bytes, length);
  size_t offset = 0;
  std::memcpy(&offset, entry.bytes, sizeof offset);
  return std::string_view(arena_).substr(offset, length);
}

// The kept tokens are distinct, so each takes the first free slot without comparing text. Entry
// pointers handed out earlier are invalid afterwards.
void TokenCatalog::grow() {
  std::vector<Entry> old;
  old.swap(entries_);
  entries_.assign(std::max(kFirstCapacity, 2 * old.size()), Entry{});
  size_t mask = entries_.size() - 1;
  for (const Entry& kept : old) {
    if (kept.state == 0) continue;
    size_t slot = kept.fingerprint & mask;
    while (entries_[slot].state != 0) slot = (slot + 1) & mask;
    entries_[slot] = kept;
  }
}

TokenCatalog::Entry* TokenCatalog::entryOf(std::string_view token) {
  if (token.size() > kMaxTokenBytes) return nullptr;
  const uint64_t fingerprint = Fingerprint::of(token);
  if (entries_.empty()) grow();
  size_t mask = entries_.size() - 1;
  size_t slot = fingerprint & mask;
  for (;; slot = (slot + 1) & mask) {
    Entry& entry = entries_[slot];
    if (entry.state == 0) break;
    if (entry.fingerprint == fingerprint && entry.state - 1u == token.size() &&
        textOf(entry) == token) {
      return &entry;
    }
  }
  if (entry_count_ >= kMaxEntries) return nullptr;
  // Keeps the table at most half full, so that every probe meets a free slot: with 1024 slots the
  // 512th token fits, and the 513th (1026 > 1024) doubles the table. The slot found above is then
  // void and searched for again.
  if (2 * (entry_count_ + 1) > entries_.size()) {
    grow();
    mask = entries_.size() - 1;
    slot = fingerprint & mask;
    while (entries_[slot].state != 0) slot = (slot + 1) & mask;
  }
  Entry& entry = entries_[slot];
  entry.fingerprint = fingerprint;
  entry.state = static_cast<uint8_t>(token.size() + 1);
  if (token.size() <= kInlineBytes) {
    std::memcpy(entry.bytes, token.data(), token.size());
  } else {
    // An offset rather than a pointer, since appending may reallocate the arena.
    size_t offset = arena_.size();
    std::memcpy(entry.bytes, &offset, sizeof offset);
    arena_.append(token);
  }
  ++entry_count_;
  return &entry;
}

TermRecord* TokenCatalog::resolve(std::string_view token, TermTrie& vocabulary, bool count,
                                  int32_t document) {
  stem_.assign(token);
  stemWord(stem_);
  stem_empty_ = stem_.empty();
  if (stem_empty_) return nullptr;
  // Counted first, so that a term new to the vocabulary is there for the lookup below.
  if (count) vocabulary.addOccurrence(stem_, document, false);
  return vocabulary.findTerm(stem_);
}

bool TokenCatalog::stopwordOf(Entry* entry, std::string_view token, StopwordCheck stopwords) {
  if (stopwords.table == nullptr) return false;
  if (entry == nullptr) return stopwords.table->contains(token);
  if (entry->stopwordVersion != stopwords.version) {
    bool stopword = stopwords.table->contains(token);
    entry->flags =
        static_cast<uint8_t>(stopword ? (entry->flags | kStopword) : (entry->flags & ~kStopword));
    entry->stopwordVersion = stopwords.version;
  }
  return (entry->flags & kStopword) != 0;
}

uint32_t TokenCatalog::afterBlankOf(Entry* entry, std::string_view token,
                                    const TermTrie& vocabulary) {
  if (entry != nullptr && (entry->flags & kPositionKnown) != 0) return entry->afterBlank;
  uint32_t position = vocabulary.descend(vocabulary.descend(vocabulary.rootPosition(), token), " ");
  if (entry != nullptr) {
    entry->afterBlank = position;
    entry->flags |= kPositionKnown;
  }
  return position;
}

// Reads the stem_empty_ that the latest resolve() left, so it must follow the resolve() of the
// same token. The flag tells a null record that is final (empty stem) from a term not found yet.
void TokenCatalog::keep(Entry& entry, TermRecord* record) const {
  entry.record = record;
  entry.flags |= kRecordKnown;
  if (stem_empty_) entry.flags |= kEmptyStem;
}

bool TokenCatalog::indexToken(std::string_view token, bool removable, StopwordCheck stopwords,
                              int32_t document, TermTrie& vocabulary) {
  Entry* entry = entryOf(token);
  if (removable && stopwordOf(entry, token, stopwords)) return false;
  // A record looked up before counting (no term then) is looked up again.
  if (entry != nullptr && (entry->flags & kRecordKnown) != 0 &&
      (entry->record != nullptr || (entry->flags & kEmptyStem) != 0)) {
    if (entry->record != nullptr) countOn(*entry->record, document);
    return true;
  }
  // resolve() adds to the vocabulary, never to the catalog, so `entry` stays
  // valid.
  TermRecord* record = resolve(token, vocabulary, true, document);
  if (entry != nullptr) keep(*entry, record);
  return true;
}

TokenFacts TokenCatalog::factsOf(std::string_view token, TermTrie& vocabulary,
                                 StopwordCheck stopwords) {
  Entry* entry = entryOf(token);
  TokenFacts facts;
  facts.stopword = stopwordOf(entry, token, stopwords);
  facts.afterBlank = afterBlankOf(entry, token, vocabulary);
  if (entry == nullptr) {
    facts.record = resolve(token, vocabulary, false, 0);
  } else {
    if ((entry->flags & kRecordKnown) == 0) keep(*entry, resolve(token, vocabulary, false, 0));
    facts.record = entry->record;
  }
  return facts;
}

uint32_t TokenCatalog::positionAfterBlank(std::string_view token, const TermTrie& vocabulary) {
  return afterBlankOf(entryOf(token), token, vocabulary);
}
