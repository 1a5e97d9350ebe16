/*
 * Serves each lookup from one of two backends: a non-null trie_ answers directly, otherwise the
 * lexicon finds an entry number or range and recordOf turns it into a TermRecord. Prefix lookups
 * start at rootPosition, pass through descend once per piece and end in recordAt, with the
 * Position carrying whichever backend's state.
 */
#include "index-binary/vocabulary_view.h"

namespace toolchain {

const TermRecord* VocabularyView::recordOf(uint32_t entry) const {
  if (entry == LexiconFile::kNone) return nullptr;
  // Held through both lookup and creation, so two threads asking for one entry get the same
  // record. The map owns records through unique_ptr, so a rehash moves the pointers and leaves
  // handed-out records in place.
  const std::lock_guard<std::mutex> lock(made_->mutex);
  std::unique_ptr<TermRecord>& made = made_->records[entry];
  if (made == nullptr) made = std::make_unique<TermRecord>(lexicon_->record(entry));
  return made.get();
}

const TermRecord* VocabularyView::findTerm(std::string_view text) const {
  if (trie_ != nullptr) return trie_->findTerm(text);
  return recordOf(lexicon_->find(text));
}

int32_t VocabularyView::getTermId(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record == nullptr ? -1 : record->termId;
}

const TermRecord* VocabularyView::recordById(int32_t termId) const {
  if (trie_ != nullptr) return trie_->recordById(termId);
  return recordOf(lexicon_->entryOfNumber(termId));
}

int32_t VocabularyView::recordCount() const {
  if (trie_ != nullptr) return trie_->recordCount();
  return static_cast<int32_t>(lexicon_->entryCount());
}

namespace {

// A trie's position in a view's: its low half in `low` (never UINT32_MAX
// for a valid one), its high half in `high`.
VocabularyView::Position viewOf(TermTrie::Position position) {
  if (position == TermTrie::kNoPosition) return VocabularyView::Position{};
  // Splits 64 bits into halves that trieOf joins again: 0x100000005 becomes low 5, high 1.
  return VocabularyView::Position{static_cast<uint32_t>(position),
                                  static_cast<uint32_t>(position >> 32), 0};
}

TermTrie::Position trieOf(VocabularyView::Position position) {
  return (TermTrie::Position{position.high} << 32) | position.low;
}

}  // namespace

VocabularyView::Position VocabularyView::rootPosition() const {
  if (trie_ != nullptr) return viewOf(trie_->rootPosition());
  const LexiconFile::Range all = lexicon_->all();
  // An empty range must become the invalid Position, since valid() tests only low against
  // UINT32_MAX.
  if (all.low == all.high) return Position{};
  return Position{all.low, all.high, all.depth};
}

VocabularyView::Position VocabularyView::descend(Position position, std::string_view piece) const {
  if (!position.valid()) return position;
  if (trie_ != nullptr) return viewOf(trie_->descend(trieOf(position), piece));
  const LexiconFile::Range range =
      lexicon_->narrow(LexiconFile::Range{position.low, position.high, position.depth}, piece);
  if (range.low == range.high) return Position{};
  return Position{range.low, range.high, range.depth};
}

const TermRecord* VocabularyView::recordAt(Position position) const {
  if (!position.valid()) return nullptr;
  if (trie_ != nullptr) return trie_->recordAt(trieOf(position));
  return recordOf(lexicon_->exact(LexiconFile::Range{position.low, position.high, position.depth}));
}

}  // namespace toolchain
