/*
 * Counts stems per worker and later merges the workers' counts into one vocabulary. countToken
 * looks a text up in the table of remembered texts, stems it if it is new, and passes the stem's
 * index to countStem unless the text is a stopword. Once a worker's tokens are done, sortStems
 * turns its counts into a sorted list and empties the counting tables; addAllTo then merges those
 * lists. That order is required, because addAllTo reads nothing but the sorted lists.
 */
#include "index-passes/stem_counter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "index-passes/fingerprint.h"
#include "text-analysis/porter_stemmer.h"

namespace toolchain {

int32_t StemCounter::stemIndex(const std::string& stem) {
  auto found = stem_index_.find(std::string_view(stem));
  if (found != stem_index_.end()) return found->second;
  const int32_t index = static_cast<int32_t>(stems_.size());
  auto inserted = stem_index_.emplace(stem, index).first;
  // The view points into the map's own key, which stays put when the map rehashes, so it holds
  // until stem_index_ is emptied.
  stems_.emplace_back().text = inserted->first;
  return index;
}

void StemCounter::countStem(int32_t stem, uint64_t document) {
  if (stem < 0) return;
  StemCount& count = stems_[static_cast<size_t>(stem)];
  count.occurrences += 1;
  // Only the last document is remembered, so a document's tokens must arrive together: documents
  // 4, 4, 7 count as two, but 4, 7, 4 would count as three. The counted flag lets a first document
  // numbered 0 count, since lastDocument also starts at 0.
  if (!count.counted || count.lastDocument != document) {
    count.documents += 1;
    count.lastDocument = document;
    count.counted = true;
  }
}

StemCounter::TextSlot* StemCounter::findText(std::string_view token, uint64_t fingerprint) {
  if (slots_.empty()) slots_.assign(kFirstSlots, TextSlot{});
  const size_t mask = slots_.size() - 1;
  // The probe ends because at least one slot is free. Equal fingerprints are not enough for a
  // match; length and bytes must agree too.
  for (size_t at = fingerprint & mask;; at = (at + 1) & mask) {
    TextSlot& slot = slots_[at];
    if (slot.length == kFreeSlot) return &slot;
    if (slot.fingerprint == fingerprint && slot.length == token.size() &&
        std::memcmp(text_bytes_.data() + slot.offset, token.data(), token.size()) == 0) {
      return &slot;
    }
  }
}

StemCounter::TextSlot* StemCounter::addText(TextSlot* slot, std::string_view token,
                                            uint64_t fingerprint, const TextFacts& facts) {
  // With 1024 slots, the 513th text gives 1026 > 1024 and doubles the table. Stored fingerprints
  // place the kept slots without reading their texts.
  if (2 * (text_count_ + 1) > slots_.size()) {
    std::vector<TextSlot> old(2 * slots_.size(), TextSlot{});
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const TextSlot& kept : old) {
      if (kept.length == kFreeSlot) continue;
      size_t at = kept.fingerprint & mask;
      while (slots_[at].length != kFreeSlot) at = (at + 1) & mask;
      slots_[at] = kept;
    }
    // The caller's pointer refers to the old storage, so the free slot must be found again.
    slot = findText(token, fingerprint);
  }
  slot->fingerprint = fingerprint;
  slot->offset = static_cast<uint32_t>(text_bytes_.size());
  slot->length = static_cast<uint8_t>(token.size());
  slot->facts = facts;
  text_bytes_.append(token);
  ++text_count_;
  return slot;
}

void StemCounter::countToken(std::string_view token, bool removable, const StopwordTable* stopwords,
                             uint32_t stopwordVersion, uint64_t document, DocumentRecord* record) {
  const bool rememberable = token.size() <= kMaxRememberedBytes;
  const uint64_t fingerprint = rememberable ? Fingerprint::of(token) : 0;
  TextSlot* slot = rememberable ? findText(token, fingerprint) : nullptr;
  if (slot == nullptr || slot->length == kFreeSlot) {
    // Nothing is cached for such a text, so each occurrence is recorded, checked and stemmed anew.
    if (!rememberable || text_count_ >= kMaxRememberedTexts) {
      if (record != nullptr) record->addToken(record->addText(token));
      if (removable && stopwords != nullptr && stopwords->contains(token)) return;
      scratch_.assign(token);
      stemWord(scratch_);
      if (!scratch_.empty()) countStem(stemIndex(scratch_), document);
      return;
    }
    // The stem is found before the stopword check because the same text may come later as not
    // removable. A stopword can thus leave a stem with 0 occurrences, which sortStems skips.
    TextFacts facts;
    scratch_.assign(token);
    stemWord(scratch_);
    if (!scratch_.empty()) facts.stem = stemIndex(scratch_);
    slot = addText(slot, token, fingerprint, facts);
  }
  TextFacts& facts = slot->facts;
  if (record != nullptr) {
    // A text's number belongs to one document's record, so the first token in another document
    // fetches a new one.
    if (facts.recordDocument != document) {
      facts.recordDocument = document;
      facts.recordNumber = record->addText(token);
    }
    record->addToken(facts.recordNumber);
  }
  if (removable && stopwords != nullptr) {
    // The cached answer holds for one table version; a different version forces a new lookup.
    if (facts.stopwordVersion != stopwordVersion) {
      facts.stopword = stopwords->contains(token);
      facts.stopwordVersion = stopwordVersion;
    }
    if (facts.stopword) return;
  }
  countStem(facts.stem, document);
}

namespace {

// True when `a` comes before `b` in the vocabulary's numbering: byte by byte
// by key slot, a key before its extensions.
bool keyBefore(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const int slotA = TermTrie::childIndex(static_cast<unsigned char>(a[i]));
    const int slotB = TermTrie::childIndex(static_cast<unsigned char>(b[i]));
    if (slotA != slotB) return slotA < slotB;
  }
  return a.size() < b.size();
}

}  // namespace

void StemCounter::sortStems() {
  // Each stem's key slots as bytes: compared as unsigned bytes, a shorter
  // string before its extensions, they sort as keyBefore does, without
  // looking the slots up at every comparison.
  struct Keyed {
    size_t offset;  // in keys
    size_t length;
    const StemCount* count;
  };
  std::string keys;
  std::vector<Keyed> order;
  for (const StemCount& count : stems_) {
    if (count.occurrences == 0) continue;
    order.push_back({keys.size(), count.text.size(), &count});
    for (unsigned char byte : count.text) {
      keys.push_back(static_cast<char>(TermTrie::childIndex(byte)));
    }
  }
  // The view is taken once keys is complete, since appending may move its buffer; for the same
  // reason Keyed holds offsets.
  const std::string_view allKeys(keys);
  std::sort(order.begin(), order.end(), [allKeys](const Keyed& a, const Keyed& b) {
    return allKeys.substr(a.offset, a.length) < allKeys.substr(b.offset, b.length);
  });
  sorted_.clear();
  sorted_.reserve(order.size());
  sorted_text_.clear();
  for (const Keyed& keyed : order) {
    const StemCount* count = keyed.count;
    // The size before the append is where this text starts: "ab" then "cde" get offsets 0 and 2.
    sorted_.push_back(
        {sorted_text_.size(), count->text.size(), count->occurrences, count->documents});
    sorted_text_.append(count->text);
  }
  // The texts in stems_ are views of stem_index_ keys, so they had to be copied to sorted_text_
  // first. stemCount() is 0 from here on.
  slots_ = {};
  text_bytes_ = {};
  text_count_ = 0;
  stem_index_ = {};
  stems_ = {};
}

void StemCounter::addAllTo(const std::vector<StemCounter>& counters, TermTrie& vocabulary) {
  constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();
  // A k-way merge of the sorted lists: the heap holds the next stem of each
  // counter, the smallest key on top.
  struct Head {
    std::string_view text;
    size_t counter;
    size_t next;
  };
  // The standard heap keeps its largest element on top, so the comparison is reversed to bring up
  // the smallest key.
  auto after = [](const Head& a, const Head& b) { return keyBefore(b.text, a.text); };
  std::vector<Head> heap;
  for (size_t c = 0; c < counters.size(); ++c) {
    const StemCounter& counter = counters[c];
    if (!counter.sorted_.empty()) heap.push_back({counter.sortedText(counter.sorted_[0]), c, 0});
  }
  std::make_heap(heap.begin(), heap.end(), after);
  TermRecord* record = nullptr;
  std::string_view recordText;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), after);
    Head& head = heap.back();
    const StemCounter& counter = counters[head.counter];
    const SortedStem& stem = counter.sorted_[head.next];
    // Equal texts leave the heap one after another, so one record serves them all. Lists a, c and
    // a, b come out as a, a, b, c with three recordFor calls.
    if (record == nullptr || recordText != head.text) {
      record = &vocabulary.recordFor(head.text);
      recordText = head.text;
    }
    // The sum is formed in 64 bits before the cap: 2147483640 + 10 is stored as 2147483647.
    int64_t occurrences = int64_t{record->occurrences} + stem.occurrences;
    record->occurrences = static_cast<int32_t>(occurrences < kMaxCount ? occurrences : kMaxCount);
    record->documentFrequency += stem.documents;
    record->uncounted = false;
    // pop_heap left this head at the back, so it can be advanced in place and pushed again, or
    // dropped when its list is used up.
    if (++head.next < counter.sorted_.size()) {
      head.text = counter.sortedText(counter.sorted_[head.next]);
      std::push_heap(heap.begin(), heap.end(), after);
    } else {
      heap.pop_back();
    }
  }
}

}  // namespace toolchain
