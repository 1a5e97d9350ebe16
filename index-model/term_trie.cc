#include "index-model/term_trie.h"

#include <array>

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

uint32_t TermTrie::newNode() {
  if ((node_count_ & kChunkMask) == 0) {
    node_chunks_.push_back(std::make_unique<Node[]>(size_t{kChunkMask} + 1));
  }
  uint32_t index = node_count_++;
  Node& fresh = node(index);
  fresh.record = -1;
  fresh.child = 0;
  fresh.childSlot = kNoChild;
  return index;
}

void TermTrie::setChild(uint32_t parent, uint8_t slot, uint32_t child) {
  Node& n = node(parent);
  if (n.childSlot == kNoChild) {
    n.childSlot = slot;
    n.child = child;
  } else if (n.childSlot == kWide) {
    wide_[n.child][slot] = child;
  } else {
    // A second child: the node gets a table of all its slots.
    std::array<uint32_t, kChildSlots> table{};
    table[n.childSlot] = n.child;
    table[slot] = child;
    wide_.push_back(table);
    n.child = static_cast<uint32_t>(wide_.size() - 1);
    n.childSlot = kWide;
  }
}

uint32_t TermTrie::descendCreating(std::string_view text) {
  if (node_count_ == 0) newNode();
  uint32_t current = 0;
  for (unsigned char c : text) {
    const uint8_t slot = static_cast<uint8_t>(kSlotOfByte[c]);
    uint32_t next = childOf(current, slot);
    if (next == 0) {
      next = newNode();
      setChild(current, slot, next);
    }
    current = next;
  }
  return current;
}

int32_t TermTrie::findRecordIndex(std::string_view text) const {
  if (node_count_ == 0) return -1;
  uint32_t current = 0;
  for (unsigned char c : text) {
    current = childOf(current, static_cast<uint8_t>(kSlotOfByte[c]));
    if (current == 0) return -1;
  }
  return node(current).record;
}

uint32_t TermTrie::descend(uint32_t position, std::string_view piece) const {
  if (position == kNoPosition) return kNoPosition;
  for (unsigned char c : piece) {
    position = childOf(position, static_cast<uint8_t>(kSlotOfByte[c]));
    if (position == 0) return kNoPosition;
  }
  return position;
}

const TermRecord* TermTrie::recordAt(uint32_t position) const {
  if (position == kNoPosition) return nullptr;
  int32_t index = node(position).record;
  return index < 0 ? nullptr : &records_[index];
}

bool TermTrie::insertTerm(std::string_view text) {
  Node& reached = node(descendCreating(text));
  if (reached.record >= 0) {
    countOccurrence(records_[reached.record]);
    return false;
  }
  reached.record = static_cast<int32_t>(records_.size());
  TermRecord& record = records_.emplace_back();
  record.text = std::string(text);
  record.occurrences = 1;
  return true;
}

bool TermTrie::addOccurrence(std::string_view text, int32_t document, bool uncounted) {
  Node& reached = node(descendCreating(text));
  if (reached.record < 0) {
    reached.record = static_cast<int32_t>(records_.size());
    TermRecord& record = records_.emplace_back();
    record.text = std::string(text);
    record.occurrences = uncounted ? 0 : 1;
    record.documentFrequency = 1;
    record.lastDocument = document;
    record.uncounted = uncounted;
    return true;
  }
  TermRecord& record = records_[reached.record];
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
  Node& reached = node(descendCreating(text));
  if (reached.record < 0) {
    reached.record = static_cast<int32_t>(records_.size());
    records_.emplace_back().text = std::string(text);
  }
  return records_[reached.record];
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
  // Children are pushed in reverse slot order so that they leave the stack in
  // slot order; the explicit stack bounds the depth only by memory.
  std::vector<uint32_t> stack{0};
  while (!stack.empty()) {
    const Node& visited = node(stack.back());
    stack.pop_back();
    if (visited.record >= 0) visit(visited.record);
    if (visited.childSlot == kWide) {
      const std::array<uint32_t, kChildSlots>& table = wide_[visited.child];
      for (int slot = kChildSlots - 1; slot >= 0; --slot) {
        if (table[slot] != 0) stack.push_back(table[slot]);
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
  return record->text;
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
