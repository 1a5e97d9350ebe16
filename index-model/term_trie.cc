#include "index-model/term_trie.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace toolchain {

namespace {

constexpr std::array<uint8_t, 256> makeSlotTable() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int slot = TermTrie::kOtherSlot;
    if (b >= '0' && b <= '9') {
      slot = b - '0';
    } else if (b >= 'a' && b <= 'z') {
      slot = b - 87;
    } else if (b == '-') {
      slot = 36;
    } else if (b == '.') {
      slot = 37;
    } else if (b == '_') {
      slot = 38;
    } else if (b == ' ' || b == '/') {
      slot = 39;
    }
    table[b] = static_cast<uint8_t>(slot);
  }
  return table;
}

constexpr std::array<uint8_t, 256> kSlotOfByte = makeSlotTable();

}  // namespace

int TermTrie::childIndex(unsigned char byte) { return kSlotOfByte[byte]; }

namespace {

uint8_t slotOf(char byte) { return kSlotOfByte[static_cast<unsigned char>(byte)]; }

// True when `tail` (a record's text) has the key of `text` from byte `from`
// on, and both are as long.
bool tailMatches(std::string_view tail, std::string_view text, size_t from) {
  if (tail.size() != text.size()) return false;
  for (size_t i = from; i < text.size(); ++i) {
    if (slotOf(tail[i]) != slotOf(text[i])) return false;
  }
  return true;
}

// The entries a list of `listClass` holds.
uint32_t listCapacity(int listClass) { return uint32_t{2} << listClass; }

// The smallest list class that holds `count` entries.
int listClassFor(uint32_t count) {
  int listClass = 0;
  while (listCapacity(listClass) < count) ++listClass;
  return listClass;
}

}  // namespace

uint32_t TermTrie::newNode() {
  if ((node_count_ & kChunkMask) == 0) {
    node_chunks_.push_back(std::make_unique<Node[]>(size_t{kChunkMask} + 1));
  }
  uint32_t index = node_count_++;
  Node& fresh = node(index);
  fresh.record = -1;
  fresh.child = 0;
  fresh.childSlot = kNoChild;
  fresh.childCount = 0;
  return index;
}

int32_t TermTrie::newRecord(std::string_view text) {
  std::string_view kept;
  if (!text.empty()) {
    char* bytes = nullptr;
    if (text.size() > kTextChunkBytes / 4) {
      long_texts_.push_back(std::make_unique<char[]>(text.size()));
      bytes = long_texts_.back().get();
    } else {
      if (text_chunks_.empty() || text_chunk_used_ + text.size() > kTextChunkBytes) {
        text_chunks_.push_back(std::make_unique<char[]>(kTextChunkBytes));
        text_chunk_used_ = 0;
      }
      bytes = text_chunks_.back().get() + text_chunk_used_;
      text_chunk_used_ += text.size();
    }
    std::memcpy(bytes, text.data(), text.size());
    kept = std::string_view(bytes, text.size());
  }
  const int32_t index = static_cast<int32_t>(records_.size());
  records_.emplace_back().text = kept;
  return index;
}

uint32_t TermTrie::linkOf(uint32_t parent, uint8_t slot) const {
  const Node& n = node(parent);
  if (n.childSlot != kWide) return n.childSlot == slot ? n.child : 0;
  const uint8_t* slots = listSlots(n.child);
  for (uint32_t i = 0; i < n.childCount; ++i) {
    if (slots[i] == slot) return listLinks(n.child)[i];
    if (slots[i] > slot) break;
  }
  return 0;
}

uint32_t TermTrie::takeList(int listClass) {
  std::vector<uint32_t>& free = free_lists_[static_cast<size_t>(listClass)];
  if (!free.empty()) {
    const uint32_t block = free.back();
    free.pop_back();
    return block;
  }
  const uint32_t capacity = listCapacity(listClass);
  const uint32_t left = static_cast<uint32_t>(list_chunks_.size()) * kListChunkEntries - list_used_;
  if (left < capacity) {
    // The rest of the last chunk is too short for this list and stays
    // unused (less than one list of the largest class a chunk).
    list_used_ = static_cast<uint32_t>(list_chunks_.size()) * kListChunkEntries;
    list_chunks_.push_back(std::make_unique<ListChunk>());
  }
  const uint32_t block = list_used_;
  list_used_ += capacity;
  return block;
}

void TermTrie::setLink(uint32_t parent, uint8_t slot, uint32_t link) {
  Node& n = node(parent);
  if (n.childSlot == kNoChild || n.childSlot == slot) {
    n.childSlot = slot;
    n.child = link;
    return;
  }
  if (n.childSlot != kWide) {
    // A second link: the node gets a list of two, in slot order.
    const uint32_t block = takeList(0);
    const uint32_t first = slot < n.childSlot ? 1 : 0;
    listSlots(block)[first] = n.childSlot;
    listLinks(block)[first] = n.child;
    listSlots(block)[1 - first] = slot;
    listLinks(block)[1 - first] = link;
    n.child = block;
    n.childSlot = kWide;
    n.childCount = 2;
    return;
  }
  uint32_t at = 0;
  while (at < n.childCount && listSlots(n.child)[at] < slot) ++at;
  if (at < n.childCount && listSlots(n.child)[at] == slot) {
    listLinks(n.child)[at] = link;
    return;
  }
  const int listClass = listClassFor(n.childCount);
  if (n.childCount == listCapacity(listClass)) {
    // Full: the entries move to a block twice as large.
    const uint32_t block = takeList(listClass + 1);
    std::copy_n(listLinks(n.child), n.childCount, listLinks(block));
    std::copy_n(listSlots(n.child), n.childCount, listSlots(block));
    free_lists_[static_cast<size_t>(listClass)].push_back(n.child);
    n.child = block;
  }
  uint32_t* links = listLinks(n.child);
  uint8_t* slots = listSlots(n.child);
  for (uint32_t i = n.childCount; i > at; --i) {
    links[i] = links[i - 1];
    slots[i] = slots[i - 1];
  }
  links[at] = link;
  slots[at] = slot;
  n.childCount += 1;
}

int32_t TermTrie::recordIndexFor(std::string_view text, bool& created) {
  if (node_count_ == 0) newNode();
  uint32_t current = 0;
  for (size_t i = 0;; ++i) {
    if (i == text.size()) {
      Node& reached = node(current);
      if (reached.record < 0) {
        reached.record = newRecord(text);
        created = true;
      }
      return reached.record;
    }
    const uint8_t slot = slotOf(text[i]);
    const uint32_t link = linkOf(current, slot);
    if (link == 0) {
      const int32_t fresh = newRecord(text);
      setLink(current, slot, kTailLink | static_cast<uint32_t>(fresh));
      created = true;
      return fresh;
    }
    if ((link & kTailLink) == 0) {
      current = link;
      continue;
    }
    // A tail: the rest of the key is that of its record's text.
    const int32_t tail = static_cast<int32_t>(link & ~kTailLink);
    const std::string_view tailText = records_[static_cast<size_t>(tail)].text;
    size_t common = i + 1;
    while (common < text.size() && common < tailText.size() &&
           slotOf(text[common]) == slotOf(tailText[common])) {
      ++common;
    }
    if (common == text.size() && common == tailText.size()) return tail;
    // The key bytes both share become nodes; below the last one the tail
    // and the new key part, or end there.
    uint32_t parent = current;
    for (size_t k = i; k < common; ++k) {
      const uint32_t fresh = newNode();
      setLink(parent, slotOf(text[k]), fresh);
      parent = fresh;
    }
    if (common == tailText.size()) {
      node(parent).record = tail;
    } else {
      setLink(parent, slotOf(tailText[common]), link);
    }
    const int32_t fresh = newRecord(text);
    if (common == text.size()) {
      node(parent).record = fresh;
    } else {
      setLink(parent, slotOf(text[common]), kTailLink | static_cast<uint32_t>(fresh));
    }
    created = true;
    return fresh;
  }
}

int32_t TermTrie::findRecordIndex(std::string_view text) const {
  if (node_count_ == 0) return -1;
  uint32_t current = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t link = linkOf(current, slotOf(text[i]));
    if (link == 0) return -1;
    if ((link & kTailLink) != 0) {
      const int32_t tail = static_cast<int32_t>(link & ~kTailLink);
      return tailMatches(records_[static_cast<size_t>(tail)].text, text, i + 1) ? tail : -1;
    }
    current = link;
  }
  return node(current).record;
}

TermTrie::Position TermTrie::descend(Position position, std::string_view piece) const {
  if (position == kNoPosition) return kNoPosition;
  bool inTail = (position & kTailPosition) != 0;
  uint64_t depth = (position >> 32) & kMaxDepth;
  uint32_t index = static_cast<uint32_t>(position);
  if (piece.size() > kMaxDepth - depth) return kNoPosition;
  for (char byte : piece) {
    const uint8_t slot = slotOf(byte);
    if (inTail) {
      const std::string_view tailText = records_[index].text;
      if (depth >= tailText.size() || slotOf(tailText[depth]) != slot) return kNoPosition;
    } else {
      const uint32_t link = linkOf(index, slot);
      if (link == 0) return kNoPosition;
      inTail = (link & kTailLink) != 0;
      index = link & ~kTailLink;
    }
    ++depth;
  }
  return (inTail ? kTailPosition : 0) | (depth << 32) | index;
}

const TermRecord* TermTrie::recordAt(Position position) const {
  if (position == kNoPosition) return nullptr;
  const uint32_t index = static_cast<uint32_t>(position);
  if ((position & kTailPosition) != 0) {
    const TermRecord& record = records_[index];
    return ((position >> 32) & kMaxDepth) == record.text.size() ? &record : nullptr;
  }
  const int32_t recordIndex = node(index).record;
  return recordIndex < 0 ? nullptr : &records_[static_cast<size_t>(recordIndex)];
}

bool TermTrie::insertTerm(std::string_view text) {
  bool created = false;
  TermRecord& record = records_[static_cast<size_t>(recordIndexFor(text, created))];
  if (!created) {
    countOccurrence(record);
    return false;
  }
  record.occurrences = 1;
  return true;
}

bool TermTrie::addOccurrence(std::string_view text, int32_t document, bool uncounted) {
  bool created = false;
  TermRecord& record = records_[static_cast<size_t>(recordIndexFor(text, created))];
  if (created) {
    record.occurrences = uncounted ? 0 : 1;
    record.documentFrequency = 1;
    record.lastDocument = document;
    record.uncounted = uncounted;
    return true;
  }
  if (uncounted) {
    record.uncounted = true;
    return false;
  }
  countOccurrence(record);
  if (record.lastDocument != document) {
    record.documentFrequency += 1;
    record.lastDocument = document;
    record.uncounted = false;
  }
  return false;
}

TermRecord& TermTrie::recordFor(std::string_view text) {
  bool created = false;
  return records_[static_cast<size_t>(recordIndexFor(text, created))];
}

TermRecord* TermTrie::findTerm(std::string_view text) {
  int32_t index = findRecordIndex(text);
  return index < 0 ? nullptr : &records_[index];
}

const TermRecord* TermTrie::findTerm(std::string_view text) const {
  int32_t index = findRecordIndex(text);
  return index < 0 ? nullptr : &records_[index];
}

int32_t TermTrie::getTermId(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record == nullptr ? -1 : record->termId;
}

int32_t TermTrie::getOccurrences(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record == nullptr ? -1 : record->occurrences;
}

int32_t TermTrie::getDocumentFrequency(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record == nullptr ? -1 : record->documentFrequency;
}

int32_t TermTrie::getContextLength(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record == nullptr ? -1 : record->contextLength;
}

bool TermTrie::isSelected(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record != nullptr && record->selected;
}

template <typename Visit>
void TermTrie::visitPreorder(Visit visit) const {
  if (node_count_ == 0) return;
  // Links are pushed in reverse slot order so that they leave the stack in
  // slot order; a tail holds its record alone. The explicit stack bounds the
  // depth only by memory.
  std::vector<uint32_t> stack{0};
  while (!stack.empty()) {
    const uint32_t link = stack.back();
    stack.pop_back();
    if ((link & kTailLink) != 0) {
      visit(static_cast<int32_t>(link & ~kTailLink));
      continue;
    }
    const Node& visited = node(link);
    if (visited.record >= 0) visit(visited.record);
    if (visited.childSlot == kWide) {
      for (uint32_t i = visited.childCount; i > 0; --i) {
        stack.push_back(listLinks(visited.child)[i - 1]);
      }
    } else if (visited.childSlot != kNoChild) {
      stack.push_back(visited.child);
    }
  }
}

void TermTrie::numberTerms() {
  // The preorder changes only when a record is created (records are never
  // removed), so the order of the last numbering is reused until then
  // instead of walking the whole trie again.
  if (!preorder_indexed_ || id_index_.size() != records_.size()) {
    id_index_.assign(records_.size(), -1);
    size_t rank = 0;
    visitPreorder([&](int32_t index) { id_index_[rank++] = index; });
    preorder_indexed_ = true;
  }
  int32_t count = 0;
  int32_t runningTotal = 0;
  for (int32_t index : id_index_) {
    TermRecord& record = records_[index];
    record.termId = count;
    record.postingOffset = runningTotal;
    count += 1;
    // Wraps like the 32-bit total it is; computed unsigned to stay defined.
    runningTotal = static_cast<int32_t>(static_cast<uint32_t>(runningTotal) +
                                        static_cast<uint32_t>(record.occurrences));
  }
  term_count_ = count;
}

TermRecord* TermTrie::recordById(int32_t termId) {
  if (termId < 0 || static_cast<size_t>(termId) >= id_index_.size()) return nullptr;
  int32_t index = id_index_[termId];
  return index < 0 ? nullptr : &records_[index];
}

const TermRecord* TermTrie::recordById(int32_t termId) const {
  if (termId < 0 || static_cast<size_t>(termId) >= id_index_.size()) return nullptr;
  int32_t index = id_index_[termId];
  return index < 0 ? nullptr : &records_[index];
}

std::optional<std::string> TermTrie::termText(int32_t termId) const {
  const TermRecord* record = recordById(termId);
  if (record == nullptr) return std::nullopt;
  return std::string(record->text);
}

bool TermTrie::setContextLength(int32_t termId, int32_t contextLength) {
  TermRecord* record = recordById(termId);
  if (record == nullptr) return false;
  record->contextLength = contextLength;
  return true;
}

bool TermTrie::setTermWeight(int32_t termId, float weight) {
  TermRecord* record = recordById(termId);
  if (record == nullptr) return false;
  record->weight = weight;
  return true;
}

bool TermTrie::setSelected(int32_t termId, bool selected) {
  TermRecord* record = recordById(termId);
  if (record == nullptr) return false;
  record->selected = selected;
  return true;
}

bool TermTrie::numbered() const {
  return static_cast<size_t>(term_count_) == records_.size() &&
         (preorder_indexed_ || records_.empty());
}

void TermTrie::indexGivenNumbers() {
  // The first record in preorder holding a number from 0 to records-1 is
  // the one found by that number.
  preorder_indexed_ = false;
  id_index_.assign(records_.size(), -1);
  visitPreorder([&](int32_t index) {
    int32_t id = records_[index].termId;
    if (id >= 0 && static_cast<size_t>(id) < id_index_.size() && id_index_[id] < 0) {
      id_index_[id] = index;
    }
  });
}

std::vector<const TermRecord*> TermTrie::recordsInPreorder() const {
  std::vector<const TermRecord*> records;
  records.reserve(records_.size());
  visitPreorder([&](int32_t index) { records.push_back(&records_[index]); });
  return records;
}

}  // namespace toolchain
