/*
 * Folds key bytes to slots and walks links from node 0 until the text ends, a link is missing, or
 * a tail link leaves the rest of the comparison to a record's stored text. recordIndexFor is the
 * one walk that changes the trie, turning a tail into nodes when a second key runs along it;
 * findRecordIndex and descend only read. Nodes, records, texts and link lists sit in chunked pools
 * and are mostly named by index, so growing a pool moves no node, record or text. Calls keyed by
 * number go through id_index_, which numberTerms or indexGivenNumbers has to fill first.
 */
#include "index-model/term_trie.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace toolchain {

namespace {

// Evaluated at compile time for kSlotOfByte, so the table is ready before any static initializer
// could look up a key. Upper-case letters and bytes from 128 up match no branch and keep
// kOtherSlot.
constexpr std::array<uint8_t, 256> makeSlotTable() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int slot = TermTrie::kOtherSlot;
    if (b >= '0' && b <= '9') {
      slot = b - '0';
    } else if (b >= 'a' && b <= 'z') {
      // Letters follow the ten digits: 'a' is 97 and gives 97 - 87 = 10, 'z' is 122 and gives 35.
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

// The cast is needed because char may be signed: a byte such as 0xe9 would otherwise index the
// table with a negative number.
uint8_t slotOf(char byte) { return kSlotOfByte[static_cast<unsigned char>(byte)]; }

// True when `tail` (a record's text) has the key of `text` from byte `from`
// on, and both are as long.
bool tailMatches(std::string_view tail, std::string_view text, size_t from) {
  // Checked first so that tail[i] stays in range below, and so that a key that only begins the
  // other one is refused.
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
  // Counts up to 2 give class 0, 3 and 4 give class 1, 5 to 8 give class 2. A full set of 42 slots
  // ends at class 5 with 64 entries, the last class free_lists_ has.
  int listClass = 0;
  while (listCapacity(listClass) < count) ++listClass;
  return listClass;
}

}  // namespace

uint32_t TermTrie::newNode() {
  // True when no chunk exists yet or the last one is full. Only the vector of chunk pointers may
  // reallocate, so a Node reference taken earlier survives this call.
  if ((node_count_ & kChunkMask) == 0) {
    node_chunks_.push_back(std::make_unique<Node[]>(size_t{kChunkMask} + 1));
  }
  uint32_t index = node_count_++;
  Node& fresh = node(index);
  // make_unique fills the chunk with zeros, but 0 is a real record index, so "no term ends here"
  // has to be written as -1.
  fresh.record = -1;
  fresh.child = 0;
  fresh.childSlot = kNoChild;
  fresh.childCount = 0;
  return index;
}

int32_t TermTrie::newRecord(std::string_view text) {
  std::string_view kept;
  // An empty text takes no bytes: `kept` stays an empty view, and memcpy is never handed a source
  // pointer that may be null.
  if (!text.empty()) {
    char* bytes = nullptr;
    // The limit is 16384 bytes. It keeps the end of a chunk that is given up when a text does not
    // fit below a quarter of the chunk.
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
  if ((record_count_ & kRecordChunkMask) == 0) {
    record_chunks_.push_back(std::make_unique<TermRecord[]>(size_t{kRecordChunkMask} + 1));
  }
  // The chunk's records were value-initialized when it was made, so every field except text
  // already holds its default.
  const auto index = static_cast<int32_t>(record_count_++);
  recordAtIndex(index).text = kept;
  return index;
}

namespace {

// The slots a list holds, from its first two words.
uint64_t listBits(const uint32_t* words) { return (uint64_t{words[1]} << 32) | words[0]; }

void setListBits(uint32_t* words, uint64_t bits) {
  words[0] = static_cast<uint32_t>(bits);
  words[1] = static_cast<uint32_t>(bits >> 32);
}

// The place of `slot`'s link among the links of a list holding `bits`.
uint32_t linkPlace(uint64_t bits, uint8_t slot) {
  // Counts the held slots below `slot`. With slots 3, 10 and 36 held, slot 10 gives place 1; slot
  // 20, which is not held, gives 2, the place where setLink would insert its link.
  return static_cast<uint32_t>(std::popcount(bits & ((uint64_t{1} << slot) - 1)));
}

}  // namespace

uint32_t TermTrie::linkOf(uint32_t parent, uint8_t slot) const {
  const Node& n = node(parent);
  // A real slot is at most 41 and so never equals kNoChild: a node without children falls out here
  // with 0.
  if (n.childSlot != kWide) return n.childSlot == slot ? n.child : 0;
  const uint32_t* words = listWords(n.child);
  const uint64_t bits = listBits(words);
  if ((bits >> slot & 1) == 0) return 0;
  return words[2 + linkPlace(bits, slot)];
}

uint32_t TermTrie::takeList(int listClass) {
  std::vector<uint32_t>& free = free_lists_[static_cast<size_t>(listClass)];
  // A block is reused only within its own class, so its length always follows from the class and
  // blocks are neither split nor merged.
  if (!free.empty()) {
    const uint32_t block = free.back();
    free.pop_back();
    return block;
  }
  const uint32_t words = 2 + listCapacity(listClass);
  // 0 before the first chunk exists, which sends the first call into the branch below. A list of
  // class 0 takes 4 words, one of class 5 takes 66.
  const uint32_t left = static_cast<uint32_t>(list_chunks_.size()) * kListChunkWords - list_used_;
  if (left < words) {
    // The rest of the last chunk is too short for this list and stays
    // unused (less than one list of the largest class a chunk).
    list_used_ = static_cast<uint32_t>(list_chunks_.size()) * kListChunkWords;
    // list_used_ was set to the old end of the pool before this push, and that is the first word
    // of the new chunk.
    list_chunks_.push_back(std::make_unique<uint32_t[]>(kListChunkWords));
  }
  const uint32_t block = list_used_;
  list_used_ += words;
  return block;
}

void TermTrie::setLink(uint32_t parent, uint8_t slot, uint32_t link) {
  Node& n = node(parent);
  // Covers a node's first link and the replacement of its only one; the latter is how a tail link
  // gives way to a node.
  if (n.childSlot == kNoChild || n.childSlot == slot) {
    n.childSlot = slot;
    n.child = link;
    return;
  }
  if (n.childSlot != kWide) {
    // A second link: the node gets a list of two, in slot order.
    const uint32_t block = takeList(0);
    uint32_t* words = listWords(block);
    // The bitmap and the order of the two links are read from childSlot and child, so those two
    // are overwritten only afterwards.
    setListBits(words, (uint64_t{1} << slot) | (uint64_t{1} << n.childSlot));
    const bool first = slot < n.childSlot;
    words[2] = first ? link : n.child;
    words[3] = first ? n.child : link;
    n.child = block;
    n.childSlot = kWide;
    n.childCount = 2;
    return;
  }
  uint64_t bits = listBits(listWords(n.child));
  const uint32_t at = linkPlace(bits, slot);
  if ((bits >> slot & 1) != 0) {
    listWords(n.child)[2 + at] = link;
    return;
  }
  // The class is not stored; it follows from the count because a list grows only when full and
  // never shrinks. A count of 4 means a full class 1, so the fifth link moves the list to class 2.
  // Class 5 can't fill up with 42 slots, so listClass + 1 stays in range.
  const int listClass = listClassFor(n.childCount);
  if (n.childCount == listCapacity(listClass)) {
    // Full: the list moves to a block twice as large.
    const uint32_t block = takeList(listClass + 1);
    std::copy_n(listWords(n.child), 2 + n.childCount, listWords(block));
    // Given back only after its words are copied, since from here on takeList may hand the block
    // to another node.
    free_lists_[static_cast<size_t>(listClass)].push_back(n.child);
    n.child = block;
  }
  uint32_t* words = listWords(n.child);
  // Runs from the end down so that no link is overwritten before it has moved.
  for (uint32_t i = n.childCount; i > at; --i) words[2 + i] = words[2 + i - 1];
  words[2 + at] = link;
  bits |= uint64_t{1} << slot;
  setListBits(words, bits);
  n.childCount += 1;
}

// `created` is only ever set to true, so callers pass it in as false. Example: with "information"
// alone, the root's link for 'i' is a tail. Adding "inform" finds 6 shared bytes and makes 6
// nodes; the sixth gets the new record and, in the slot of 'a', the old tail link.
int32_t TermTrie::recordIndexFor(std::string_view text, bool& created) {
  if (node_count_ == 0) newNode();
  uint32_t current = 0;
  for (size_t i = 0;; ++i) {
    if (i == text.size()) {
      Node& reached = node(current);
      // A node may exist only as the shared beginning of longer keys, and then has no record yet.
      if (reached.record < 0) {
        reached.record = newRecord(text);
        created = true;
      }
      return reached.record;
    }
    const uint8_t slot = slotOf(text[i]);
    const uint32_t link = linkOf(current, slot);
    if (link == 0) {
      // No key goes on this way, so the text becomes a tail at once, even when this was its last
      // byte.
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
    const std::string_view tailText = recordAtIndex(tail).text;
    // Byte i needs no comparison, as its slot led to this link; the bytes before it matched along
    // the path.
    size_t common = i + 1;
    while (common < text.size() && common < tailText.size() &&
           slotOf(text[common]) == slotOf(tailText[common])) {
      ++common;
    }
    if (common == text.size() && common == tailText.size()) return tail;
    // The key bytes both share become nodes; below the last one the tail
    // and the new key part, or end there.
    uint32_t parent = current;
    // The first setLink replaces the tail link in `current`. Until a branch below puts it back,
    // the tail is held only by the local `link` and `tail`.
    for (size_t k = i; k < common; ++k) {
      const uint32_t fresh = newNode();
      setLink(parent, slotOf(text[k]), fresh);
      parent = fresh;
    }
    // The old and the new key can't claim the same place: if both ended here the call returned
    // above, and if both go on, their slots at `common` differ.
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
      return tailMatches(recordAtIndex(tail).text, text, i + 1) ? tail : -1;
    }
    current = link;
  }
  // The text ended on a node; its record is -1 when the text is only the beginning of longer keys.
  return node(current).record;
}

TermTrie::Position TermTrie::descend(Position position, std::string_view piece) const {
  if (position == kNoPosition) return kNoPosition;
  // Bit 63 is the tail flag, bits 32 to 62 the depth, the low 32 bits the index, so the root is 0.
  // kNoPosition has every bit set and can't be a real position, because indexes stay below 2^31.
  bool inTail = (position & kTailPosition) != 0;
  uint64_t depth = (position >> 32) & kMaxDepth;
  uint32_t index = static_cast<uint32_t>(position);
  // Keeps the depth within its 31 bits; a larger one would carry into the tail flag.
  if (piece.size() > kMaxDepth - depth) return kNoPosition;
  for (char byte : piece) {
    const uint8_t slot = slotOf(byte);
    if (inTail) {
      const std::string_view tailText = recordAtIndex(static_cast<int32_t>(index)).text;
      if (depth >= tailText.size() || slotOf(tailText[depth]) != slot) return kNoPosition;
    } else {
      const uint32_t link = linkOf(index, slot);
      if (link == 0) return kNoPosition;
      // Once a tail is entered, `index` names a record. The depth was counted through the nodes as
      // well, so it is the offset in that record's text where the comparison continues.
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
    const TermRecord& record = recordAtIndex(static_cast<int32_t>(index));
    // Inside a tail only the full length is a term: after "informat" in the tail "information" the
    // depth is 8 of 11, so the answer is nullptr.
    return ((position >> 32) & kMaxDepth) == record.text.size() ? &record : nullptr;
  }
  const int32_t recordIndex = node(index).record;
  return recordIndex < 0 ? nullptr : &recordAtIndex(recordIndex);
}

// Leaves the document fields alone, so a term counted only through this call keeps
// documentFrequency 0.
bool TermTrie::insertTerm(std::string_view text) {
  bool created = false;
  TermRecord& record = recordAtIndex(recordIndexFor(text, created));
  if (!created) {
    countOccurrence(record);
    return false;
  }
  record.occurrences = 1;
  return true;
}

bool TermTrie::addOccurrence(std::string_view text, int32_t document, bool uncounted) {
  bool created = false;
  TermRecord& record = recordAtIndex(recordIndexFor(text, created));
  if (created) {
    record.occurrences = uncounted ? 0 : 1;
    // Starts at 1 even when the first occurrence is uncounted, so a counted one later in the same
    // document adds nothing to it.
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
  // Only the latest document is remembered: documents 7, 9, 7 count as 3. A document counts once
  // only if its occurrences arrive together.
  if (record.lastDocument != document) {
    record.documentFrequency += 1;
    record.lastDocument = document;
    record.uncounted = false;
  }
  return false;
}

TermRecord& TermTrie::recordFor(std::string_view text) {
  bool created = false;
  return recordAtIndex(recordIndexFor(text, created));
}

TermRecord* TermTrie::findTerm(std::string_view text) {
  int32_t index = findRecordIndex(text);
  return index < 0 ? nullptr : &recordAtIndex(index);
}

const TermRecord* TermTrie::findTerm(std::string_view text) const {
  int32_t index = findRecordIndex(text);
  return index < 0 ? nullptr : &recordAtIndex(index);
}

// A term that exists but was not numbered yet gives 0, which is also the number of the first term;
// only -1 means absent.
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
      // With links in slots 1, 11 and 36 the pushes run 36, 11, 1, so slot 1 is popped first and
      // everything below it is visited before slot 11.
      for (uint32_t i = visited.childCount; i > 0; --i) {
        stack.push_back(listWords(visited.child)[2 + i - 1]);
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
  if (!preorder_indexed_ || id_index_.size() != record_count_) {
    // The size test alone would not do: after indexGivenNumbers the index has the right size but
    // not the preorder.
    id_index_.assign(record_count_, -1);
    size_t rank = 0;
    visitPreorder([&](int32_t index) { id_index_[rank++] = index; });
    preorder_indexed_ = true;
  }
  int32_t count = 0;
  int32_t runningTotal = 0;
  for (int32_t index : id_index_) {
    TermRecord& record = recordAtIndex(index);
    // Both fields are rewritten even when the order was reused, so changed counts and altered
    // termIds are brought up to date. Occurrences 3, 2 and 1 give offsets 0, 3 and 5.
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
  // After indexGivenNumbers, a number in range that no record holds has -1 here.
  return index < 0 ? nullptr : &recordAtIndex(index);
}

const TermRecord* TermTrie::recordById(int32_t termId) const {
  if (termId < 0 || static_cast<size_t>(termId) >= id_index_.size()) return nullptr;
  int32_t index = id_index_[termId];
  return index < 0 ? nullptr : &recordAtIndex(index);
}

std::optional<std::string> TermTrie::termText(int32_t termId) const {
  const TermRecord* record = recordById(termId);
  if (record == nullptr) return std::nullopt;
  // The string owns its bytes and may outlive the trie, unlike the view in the record.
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
  // The flag tells preorder ranks from given numbers, which the counts alone could not; an empty
  // trie passes without it. Changed occurrences are not noticed here, and postingOffset follows
  // them only at the next numberTerms.
  return static_cast<size_t>(term_count_) == record_count_ &&
         (preorder_indexed_ || record_count_ == 0);
}

void TermTrie::indexGivenNumbers() {
  // The first record in preorder holding a number from 0 to records-1 is
  // the one found by that number.
  preorder_indexed_ = false;
  id_index_.assign(record_count_, -1);
  visitPreorder([&](int32_t index) {
    int32_t id = recordAtIndex(index).termId;
    // Three records holding 0, 5 and 0 give the index {first, -1, -1}: 5 is out of range and the
    // second 0 finds its place taken. The sign is tested first because the cast would turn a
    // negative number into a huge one.
    if (id >= 0 && static_cast<size_t>(id) < id_index_.size() && id_index_[id] < 0) {
      id_index_[id] = index;
    }
  });
}

std::vector<const TermRecord*> TermTrie::recordsInPreorder() const {
  std::vector<const TermRecord*> records;
  records.reserve(record_count_);
  // Records never move, so the pointers hold as long as the trie does; records created later are
  // not in the list.
  visitPreorder([&](int32_t index) { records.push_back(&recordAtIndex(index)); });
  return records;
}

}  // namespace toolchain
