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
// Nodes live in one chunked pool and refer to their children by 32-bit pool
// index (one child inline, or a table of 42 for a node that branches),
// records in a second pool with stable addresses. Nothing is released
// before the trie goes away. numberTerms also builds an index from term
// number to record, so the operations keyed by number (termText,
// setContextLength, setTermWeight, setSelected, recordById) cost one array
// access.
#ifndef INDEX_MODEL_TERM_TRIE_H_
#define INDEX_MODEL_TERM_TRIE_H_

#include <array>
#include <cstdint>
#include <deque>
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
  // Moving hands every node and record over (records keep their addresses).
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
  // the node that a key prefix reaches. Looking up a key piece by piece from
  // rootPosition() finds exactly what findTerm finds for the whole key.
  static constexpr uint32_t kNoPosition = UINT32_MAX;
  // The position of the empty prefix; kNoPosition when the trie is empty.
  uint32_t rootPosition() const { return node_count_ == 0 ? kNoPosition : 0; }
  // The position reached from `position` by the bytes of `piece`, or
  // kNoPosition when no key continues that way (or `position` is kNoPosition).
  uint32_t descend(uint32_t position, std::string_view piece) const;
  // The record whose key ends at `position`, or nullptr (also for
  // kNoPosition). Valid for the trie's lifetime.
  const TermRecord* recordAt(uint32_t position) const;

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
  int32_t recordCount() const { return static_cast<int32_t>(records_.size()); }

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
  // A node holds its only child inline; a node with two or more children
  // holds the index of a table of all its child slots in wide_ instead. Most
  // nodes of a vocabulary (the tails of its terms) have one child or none,
  // so a node costs 12 bytes and only branching nodes a table.
  static constexpr uint8_t kNoChild = 0xff;
  static constexpr uint8_t kWide = 0xfe;
  struct Node {
    int32_t record;     // index into records_, -1 when no term ends here
    uint32_t child;     // pool index of the only child, or index into wide_
    uint8_t childSlot;  // slot of the only child, kNoChild or kWide
  };

  // Nodes per pool chunk (a power of two): the pool grows a chunk at a time,
  // so it never copies nodes and wastes at most one chunk.
  static constexpr uint32_t kChunkShift = 12;
  static constexpr uint32_t kChunkMask = (uint32_t{1} << kChunkShift) - 1;

  Node& node(uint32_t index) { return node_chunks_[index >> kChunkShift][index & kChunkMask]; }
  const Node& node(uint32_t index) const {
    return node_chunks_[index >> kChunkShift][index & kChunkMask];
  }
  // Index of the record of `text`'s key, or -1.
  int32_t findRecordIndex(std::string_view text) const;
  // The child of node `parent` in `slot` (pool index; 0 means none, the root
  // is never a child).
  uint32_t childOf(uint32_t parent, uint8_t slot) const {
    const Node& n = node(parent);
    if (n.childSlot == kWide) return wide_[n.child][slot];
    return n.childSlot == slot ? n.child : 0;
  }
  void setChild(uint32_t parent, uint8_t slot, uint32_t child);
  // Walks to `text`'s node, creating missing nodes; returns the node index.
  uint32_t descendCreating(std::string_view text);
  uint32_t newNode();
  // Calls visit(recordIndex) for every record in preorder.
  template <typename Visit>
  void visitPreorder(Visit visit) const;

  std::vector<std::unique_ptr<Node[]>> node_chunks_;  // node 0 is the root once it exists
  uint32_t node_count_ = 0;
  std::vector<std::array<uint32_t, kChildSlots>> wide_;  // child tables of branching nodes
  std::deque<TermRecord> records_;                       // deque: records keep their addresses
  std::vector<int32_t> id_index_;                        // termId -> record index, -1 for none
  // id_index_ lists every record in preorder (set by numberTerms, cleared by
  // indexGivenNumbers).
  bool preorder_indexed_ = false;
  int32_t term_count_ = 0;
};

}  // namespace toolchain

#endif  // INDEX_MODEL_TERM_TRIE_H_
