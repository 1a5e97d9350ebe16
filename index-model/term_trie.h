// TermTrie is the vocabulary: it maps every distinct term (a stemmed token or
// a phrase of several words) to one TermRecord holding the term's number and
// its collection statistics. The index builder fills it one token at a time
// and numbers it; the query programs load it from a vocabulary file. Its
// file forms are read and written by VocabularyFile (vocabulary_file.h).
//
// Keys are taken byte by byte through childIndex, which folds the bytes into
// 42 slots: digits, lower-case letters, '-', '.', '_', blank-or-slash, and one
// slot for every other byte. So 'a b' and 'a/b' are one key, and so are 'X'
// and '#'; a record keeps the spelling of its first insertion.
//
// A vocabulary holds millions of terms, so the trie is kept small (about
// 91 bytes a term for the 2.5 million terms of a large passage collection,
// bench/micro/vocabulary_bytes):
// - a key that is the only one below some node is not spelled out in nodes:
//   the node's link leads to its record, and the rest of the key is that of
//   the record's text (a tail). A tail becomes nodes where a second key
//   leaves it;
// - a node holds its only link inline; a node with two or more links holds
//   a list in a shared pool, sized to the links it has instead of 42 slots:
//   a bitmap of the slots it holds and their links in slot order;
// - term texts lie one after another in large chunks, and records (48
//   bytes, term_record.h) in a pool with stable addresses.
// Nothing is released before the trie goes away. numberTerms also builds
// an index from term number to record, so the operations keyed by number
// (termText, setContextLength, setTermWeight, setSelected, recordById) cost
// one array access.
#ifndef INDEX_MODEL_TERM_TRIE_H_
#define INDEX_MODEL_TERM_TRIE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index-model/term_record.h"

namespace toolchain {

class TermTrie {
 public:
  // Child slots per node; slot 40 is never produced, slot 41 takes every
  // byte not otherwise listed.
  static constexpr int kChildSlots = 42;
  static constexpr int kOtherSlot = 41;

  // An empty trie: no root, termCount() 0.
  TermTrie() = default;
  TermTrie(const TermTrie&) = delete;
  TermTrie& operator=(const TermTrie&) = delete;
  // Moving hands every node and record over (records keep their addresses);
  // the trie moved from may only be assigned to or destroyed.
  TermTrie(TermTrie&&) = default;
  TermTrie& operator=(TermTrie&&) = default;

  // The child slot of one key byte.
  static int childIndex(unsigned char byte);

  // Counts one occurrence of `text`, creating its record (occurrences 1,
  // every other number 0) when the key is new. Returns true when a record was
  // created.
  bool insertTerm(std::string_view text);

  // Inserts or updates `text` with document statistics. A new record gets
  // occurrences 0 when `uncounted` else 1, documentFrequency 1 and
  // lastDocument `document`. On an existing record an uncounted call only
  // sets its uncounted flag; a counted call adds one occurrence and, when
  // `document` differs from lastDocument, one to documentFrequency, takes
  // `document` as lastDocument and clears the flag. Returns true when a record
  // was created.
  bool addOccurrence(std::string_view text, int32_t document, bool uncounted);

  // The record of the key of `text`, created with text `text` and every
  // number 0 when the key is new. The record stays valid (and at the same
  // address) for the trie's lifetime.
  TermRecord& recordFor(std::string_view text);

  // The record of the key of `text`, or nullptr when there is none. The
  // record stays valid (and at the same address) for the trie's lifetime.
  TermRecord* findTerm(std::string_view text);
  const TermRecord* findTerm(std::string_view text) const;

  // Fields of the record of `text`; -1 (false for isSelected) when absent.
  int32_t getTermId(std::string_view text) const;
  int32_t getOccurrences(std::string_view text) const;
  int32_t getDocumentFrequency(std::string_view text) const;
  int32_t getContextLength(std::string_view text) const;
  bool isSelected(std::string_view text) const;

  // Incremental lookup, for callers that look up many keys made of shared
  // pieces (the phrase windows of the postings pass): a position stands for
  // the place in the trie that a key prefix reaches. Looking up a key piece
  // by piece from rootPosition() finds exactly what findTerm finds for the
  // whole key, as long as no new key was inserted since the position was
  // taken (a new key may turn a tail into nodes).
  using Position = uint64_t;
  static constexpr Position kNoPosition = UINT64_MAX;
  // The position of the empty prefix; kNoPosition when the trie is empty.
  Position rootPosition() const { return node_count_ == 0 ? kNoPosition : 0; }
  // The position reached from `position` by the bytes of `piece`, or
  // kNoPosition when no key continues that way (or `position` is
  // kNoPosition, or the prefix would reach 2^31 bytes).
  Position descend(Position position, std::string_view piece) const;
  // The record whose key ends at `position`, or nullptr (also for
  // kNoPosition). Valid for the trie's lifetime.
  const TermRecord* recordAt(Position position) const;

  // Numbers every record from scratch in preorder (a node's record before its
  // children, children in slot order): termId is the rank, postingOffset the
  // sum of the occurrences of the records before it. Sets termCount() and
  // rebuilds the index from term number to record.
  void numberTerms();

  // Records counted by the last numberTerms (0 before any, and after
  // indexGivenNumbers alone).
  int32_t termCount() const { return term_count_; }

  // Number of records (distinct keys) the trie holds, whether numbered or
  // loaded.
  int32_t recordCount() const { return static_cast<int32_t>(record_count_); }

  // The record numbered `termId`, or nullptr. Term numbers are indexed by
  // numberTerms and by indexGivenNumbers; a record inserted after that is
  // not reachable by number until the next numberTerms.
  TermRecord* recordById(int32_t termId);
  const TermRecord* recordById(int32_t termId) const;

  // A copy of the text of the record numbered `termId`, or std::nullopt.
  std::optional<std::string> termText(int32_t termId) const;

  // Set one field of the record numbered `termId`; false (nothing changed)
  // when no record has that number.
  bool setContextLength(int32_t termId, int32_t contextLength);
  bool setTermWeight(int32_t termId, float weight);
  bool setSelected(int32_t termId, bool selected);

  // True when every record holds the number of the last numberTerms: none
  // was created since, and the numbers are not ones a file gave.
  bool numbered() const;

  // Indexes the records by the termIds they hold (as a vocabulary file
  // gives them) instead of their preorder ranks: the first record in
  // preorder holding a number from 0 to recordCount()-1 is the one found by
  // that number; a record holding another number is found by none.
  // termCount() is not changed.
  void indexGivenNumbers();

  // Every record in preorder, which is the order of the keys: compared slot
  // by slot (childIndex), a key comes before every longer key it begins.
  std::vector<const TermRecord*> recordsInPreorder() const;

 private:
  // A link leads from a node to a child node (its pool index; the root is
  // never a child, so 0 means none) or, with kTailLink, to the record whose
  // key is the only one below (its record index). Node and record indexes
  // stay below 2^31: 2^31 nodes alone would take 24 GiB.
  static constexpr uint32_t kTailLink = uint32_t{1} << 31;
  static constexpr uint8_t kNoChild = 0xff;
  static constexpr uint8_t kWide = 0xfe;
  struct Node {
    int32_t record;      // record index, -1 when no term ends here
    uint32_t child;      // the only link, or the first entry of the list
    uint8_t childSlot;   // slot of the only link, kNoChild or kWide
    uint8_t childCount;  // links in the list (kWide)
  };
  // A position: the index of a node, or of a tail's record (kTailPosition),
  // and below it the depth, the number of key bytes consumed.
  static constexpr Position kTailPosition = Position{1} << 63;
  static constexpr uint64_t kMaxDepth = (uint64_t{1} << 31) - 1;

  // Nodes per pool chunk (a power of two): the pool grows a chunk at a time,
  // so it never copies nodes and wastes at most one chunk.
  static constexpr uint32_t kChunkShift = 12;
  static constexpr uint32_t kChunkMask = (uint32_t{1} << kChunkShift) - 1;
  // Bytes per text chunk; a longer text gets an allocation of its own.
  static constexpr size_t kTextChunkBytes = size_t{1} << 16;
  // Link lists hold 2, 4, 8, 16, 32 or 64 entries (the largest takes every
  // slot).
  static constexpr int kListClasses = 6;
  static constexpr uint32_t kListChunkWords = 4096;
  // Records per chunk (a power of two).
  static constexpr uint32_t kRecordChunkShift = 10;
  static constexpr uint32_t kRecordChunkMask = (uint32_t{1} << kRecordChunkShift) - 1;
  TermRecord& recordAtIndex(int32_t index) {
    const auto at = static_cast<uint32_t>(index);
    return record_chunks_[at >> kRecordChunkShift][at & kRecordChunkMask];
  }
  const TermRecord& recordAtIndex(int32_t index) const {
    const auto at = static_cast<uint32_t>(index);
    return record_chunks_[at >> kRecordChunkShift][at & kRecordChunkMask];
  }

  Node& node(uint32_t index) { return node_chunks_[index >> kChunkShift][index & kChunkMask]; }
  const Node& node(uint32_t index) const {
    return node_chunks_[index >> kChunkShift][index & kChunkMask];
  }
  // The link of node `parent` in `slot`, or 0 for none.
  uint32_t linkOf(uint32_t parent, uint8_t slot) const;
  // Sets the link of node `parent` in `slot`, replacing one there.
  void setLink(uint32_t parent, uint8_t slot, uint32_t link);
  // A list block of `listClass` from the free blocks or the end of the pool.
  uint32_t takeList(int listClass);
  // Index of the record of `text`'s key, or -1.
  int32_t findRecordIndex(std::string_view text) const;
  // Index of the record of `text`'s key, created when new (`created` then
  // set to true).
  int32_t recordIndexFor(std::string_view text, bool& created);
  // A new record holding a copy of `text`; returns its index.
  int32_t newRecord(std::string_view text);
  uint32_t newNode();
  // Calls visit(recordIndex) for every record in preorder.
  template <typename Visit>
  void visitPreorder(Visit visit) const;

  std::vector<std::unique_ptr<Node[]>> node_chunks_;  // node 0 is the root once it exists
  uint32_t node_count_ = 0;
  // The link lists, in chunks of kListChunkWords words (a list never
  // crosses a chunk's end), so the pool grows without copying and without
  // doubling. A list is two words of a bitmap of the slots it holds, then
  // one link per slot held, in slot order: a link is found by one bit test
  // and a population count.
  uint32_t* listWords(uint32_t block) {
    return list_chunks_[block / kListChunkWords].get() + block % kListChunkWords;
  }
  const uint32_t* listWords(uint32_t block) const {
    return list_chunks_[block / kListChunkWords].get() + block % kListChunkWords;
  }
  std::vector<std::unique_ptr<uint32_t[]>> list_chunks_;
  uint32_t list_used_ = 0;  // words taken, the last chunk's unused end included
  std::array<std::vector<uint32_t>, kListClasses> free_lists_;  // blocks given up, by class
  std::vector<std::unique_ptr<char[]>> text_chunks_;            // the last one is being filled
  size_t text_chunk_used_ = kTextChunkBytes;                    // bytes used of the last chunk
  std::vector<std::unique_ptr<char[]>> long_texts_;             // texts longer than a quarter chunk
  // Records in chunks of kRecordChunk: they keep their addresses.
  std::vector<std::unique_ptr<TermRecord[]>> record_chunks_;
  uint32_t record_count_ = 0;
  std::vector<int32_t> id_index_;  // termId -> record index, -1 for none
  // id_index_ lists every record in preorder (set by numberTerms, cleared by
  // indexGivenNumbers).
  bool preorder_indexed_ = false;
  int32_t term_count_ = 0;
};

}  // namespace toolchain

#endif  // INDEX_MODEL_TERM_TRIE_H_
