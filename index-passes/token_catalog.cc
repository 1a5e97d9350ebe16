/*
 * Answers questions about a token text from a hash table, computing an answer just when the
 * token's entry lacks it. factsOf is the way in: entryOf finds or creates the entry, then the
 * stopword, position and record steps read their answers from it or work them out and store them
 * there. A null entry makes these steps compute directly and store nothing. The entry pointer
 * stays good throughout a factsOf call because the table grows only inside entryOf.
 */
#include "index-passes/token_catalog.h"

#include <algorithm>
#include <cstring>

#include "index-passes/fingerprint.h"
#include "text-analysis/porter_stemmer.h"

namespace toolchain {

namespace {

constexpr size_t kFirstCapacity = 1024;

}  // namespace

// An empty text has state 1, which keeps it distinct from a free slot. The arena offset of a
// longer text is copied out with memcpy because a char array need not be aligned for size_t.
std::string_view TokenCatalog::textOf(const Entry& entry) const {
  size_t length = entry.state - 1u;
  if (length <= kInlineBytes) return std::string_view(entry.bytes, length);
  size_t offset = 0;
  std::memcpy(&offset, entry.bytes, sizeof offset);
  return std::string_view(arena_).substr(offset, length);
}

void TokenCatalog::grow() {
  std::vector<Entry> old;
  old.swap(entries_);
  // Doubling from 1024 keeps the size a power of two, as `& mask` requires.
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
  // Tested after the search, so that texts already held are still found once the limit is reached.
  if (entry_count_ >= kMaxEntries) return nullptr;
  // At most half the slots are in use, so a probe meets a free one and ends. With 1024 slots, the
  // 513th text gives 2 * 513 = 1026 and doubles the table; its slot must then be searched for
  // again under the new mask.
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
    size_t offset = arena_.size();
    std::memcpy(entry.bytes, &offset, sizeof offset);
    arena_.append(token);
  }
  ++entry_count_;
  return &entry;
}

TermRecord* TokenCatalog::resolve(std::string_view token, TermTrie& vocabulary) {
  stem_.assign(token);
  stemWord(stem_);
  if (stem_.empty()) return nullptr;
  return vocabulary.findTerm(stem_);
}

bool TokenCatalog::stopwordOf(Entry* entry, std::string_view token, StopwordCheck stopwords) {
  if (stopwords.table == nullptr) return false;
  if (entry == nullptr) return stopwords.table->contains(token);
  // A table must come with a nonzero version, since a fresh entry holds 0 and would pass as
  // already looked up.
  if (entry->stopwordVersion != stopwords.version) {
    bool stopword = stopwords.table->contains(token);
    entry->flags =
        static_cast<uint8_t>(stopword ? (entry->flags | kStopword) : (entry->flags & ~kStopword));
    entry->stopwordVersion = stopwords.version;
  }
  return (entry->flags & kStopword) != 0;
}

TermTrie::Position TokenCatalog::afterBlankOf(Entry* entry, std::string_view token,
                                              const TermTrie& vocabulary) {
  if (entry != nullptr && (entry->flags & kPositionKnown) != 0) return entry->afterBlank;
  TermTrie::Position position =
      vocabulary.descend(vocabulary.descend(vocabulary.rootPosition(), token), " ");
  if (entry != nullptr) {
    entry->afterBlank = position;
    entry->flags |= kPositionKnown;
  }
  return position;
}

void TokenCatalog::keep(Entry& entry, TermRecord* record) const {
  // A null record is kept too; the flag is what tells "no term" from "not resolved yet".
  entry.record = record;
  entry.flags |= kRecordKnown;
}

TokenFacts TokenCatalog::factsOf(std::string_view token, TermTrie& vocabulary,
                                 StopwordCheck stopwords) {
  Entry* entry = entryOf(token);
  TokenFacts facts;
  facts.stopword = stopwordOf(entry, token, stopwords);
  facts.afterBlank = afterBlankOf(entry, token, vocabulary);
  if (entry == nullptr) {
    facts.record = resolve(token, vocabulary);
  } else {
    if ((entry->flags & kRecordKnown) == 0) keep(*entry, resolve(token, vocabulary));
    facts.record = entry->record;
  }
  return facts;
}

}  // namespace toolchain
