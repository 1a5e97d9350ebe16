// SparseVector is the term vector of one document or query: its entries
// (VectorEntry), one per distinct term, in ascending termId order, with one
// built-in cursor through which callers read and change entries one at a
// time. Its text form is the vector line: a label token, then five tokens per
// entry (termId, count, weight, auxWeight, phrase), separated by blanks.
//
// Storage: the entries lie in ascending order in a sequence of blocks, each a
// sorted array of at most kBlockCapacity entries; a full block is split in
// two when an entry must go inside it, and an entry beyond the last one opens
// a new block when the last block is full. An entry is found by binary search
// over the blocks' last termIds and then inside one block, so add and find
// cost O(log n) plus a move of at most one block's entries, in any insertion
// order; appends in ascending order fill blocks completely. An entry costs
// 20 bytes plus the unused room of its block (no per-entry allocation, no
// links). The cursor is a (block, position) pair.
//
// Cursor rules: add leaves the cursor on the entry it counted, on the entry it
// appended after the last one, or, when it inserted an entry in front of a
// larger one, on that larger entry; find leaves it on the entry found or
// none; maxCount leaves it none. Accessors without a cursor return -1 (-1.0
// for weights, true for currentPhrase); setters then return false.
#ifndef INDEX_MODEL_SPARSE_VECTOR_H_
#define INDEX_MODEL_SPARSE_VECTOR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "index-model/vector_entry.h"
#include "index-text/vector_line_input.h"

namespace toolchain {

class SparseVector {
 public:
  // Entries per block at most.
  static constexpr size_t kBlockCapacity = 256;

  // An empty vector without cursor.
  SparseVector() = default;
  SparseVector(const SparseVector&) = delete;
  SparseVector& operator=(const SparseVector&) = delete;
  SparseVector(SparseVector&&) = default;
  SparseVector& operator=(SparseVector&&) = default;

  // Releases all entries; the vector is empty, without cursor.
  void clear();

  bool empty() const { return blocks_.empty(); }
  size_t size() const { return size_; }

  // Counts one occurrence of `termId`: adds 1 to the count of its entry, or
  // inserts a new entry (count 1, weight 0, auxWeight 1, phrase `phrase`) in
  // order. An existing entry keeps its phrase flag. termId -1 is ignored
  // (nothing changes, the cursor included). Cursor: see the header comment.
  void add(int32_t termId, bool phrase);

  // Does what add does and then puts the cursor on the entry of `termId`,
  // which it returns. Requires termId != -1. The reference is valid until the
  // vector next changes shape (add, clear, copyFrom, reading).
  VectorEntry& addAndSelect(int32_t termId, bool phrase);

  // Puts the cursor on the entry of `termId` and returns true, or leaves the
  // vector without cursor and returns false.
  bool find(int32_t termId);

  // Cursor on the first entry; false (cursor unchanged) when empty.
  bool first();
  // Cursor on the following entry; at the last entry or without cursor the
  // cursor becomes none and the result is false.
  bool next();

  bool hasCursor() const { return cursor_block_ >= 0; }
  int32_t currentTermId() const { return hasCursor() ? current().termId : -1; }
  int32_t currentCount() const { return hasCursor() ? current().count : -1; }
  float currentWeight() const { return hasCursor() ? current().weight : -1.0f; }
  float currentAuxWeight() const { return hasCursor() ? current().auxWeight : -1.0f; }
  bool currentPhrase() const { return hasCursor() ? current().phrase : true; }

  bool setCount(int32_t count);
  bool setWeight(float weight);
  bool setAuxWeight(float auxWeight);
  bool setPhrase(bool phrase);

  // Largest count of all entries, -1 when empty; leaves the cursor none.
  int32_t maxCount();

  // Replaces the entries by copies of `other`'s termId, count and weight,
  // with auxWeight 1 and phrase false; `other`'s cursor is not touched. The
  // cursor ends on the last entry (none when `other` is empty). Copying a
  // vector from itself resets its auxWeights and phrase flags.
  void copyFrom(const SparseVector& other);

  // Replaces the contents by the next vector line of `input`: the label is
  // skipped, then each group
  // of five tokens goes to the entry of its termId (add, then count, weight
  // and auxWeight set from the tokens). A trailing incomplete group and a
  // group with termId -1 are ignored; a carriage return before the newline is
  // dropped. Returns false, leaving the vector empty, at the end of the input.
  // When `input` is not open, fails with "Error openingfile: <path>\n" on
  // standard output, status -1 (`path` is used only in that message).
  bool readVectorLine(VectorLineInput& input, const std::string& path);

  // Appends the vector as one line to `file` (the query vector file): " 1 ",
  // then per entry termId, count, weight, auxWeight and phrase (0 or 1) each
  // followed by two blanks, then a newline; the file is flushed. Returns
  // true. When `file` is not open, or the write fails, fails with
  // "Error opening file: \n" on standard output, status -1; a write that
  // fails adds the detail line "cannot write '<path>': <reason>" when `path`
  // (the file's name) is given.
  bool writeVectorLine(File& file, const std::string& path = "") const;

  // Applies the entry tokens of a vector line (everything after its label)
  // as the readers do: each complete group of five tokens goes to the entry
  // of its termId through addAndSelect, which then takes the group's count,
  // weight and auxWeight, and its phrase flag too when `takePhrase`. Numbers
  // follow the leading-digits rule; a trailing incomplete group and a group
  // with termId -1 are ignored. Tokens are separated by runs of blanks.
  void addEntryTokens(std::string_view tokens, bool takePhrase);

  // Calls visit(const VectorEntry&) for every entry in ascending order,
  // leaving the cursor alone.
  template <typename Visit>
  void visitEntries(Visit visit) const {
    for (const std::vector<VectorEntry>& block : blocks_) {
      for (const VectorEntry& entry : block) visit(entry);
    }
  }

  // Calls update(VectorEntry&) for every entry in ascending order, leaving
  // the cursor alone; update may change everything but the termId.
  template <typename Update>
  void updateEntries(Update update) {
    for (std::vector<VectorEntry>& block : blocks_) {
      for (VectorEntry& entry : block) update(entry);
    }
  }

 private:
  struct Position {
    size_t block;
    size_t index;  // == block size: past the last entry (only in the last block)
  };

  const VectorEntry& current() const { return blocks_[cursor_block_][cursor_index_]; }
  VectorEntry& current() { return blocks_[cursor_block_][cursor_index_]; }
  // Position of the first entry whose termId is not smaller than `termId`;
  // requires a non-empty vector.
  Position lowerBound(int32_t termId) const;
  void setCursor(size_t block, size_t index) {
    cursor_block_ = static_cast<int64_t>(block);
    cursor_index_ = index;
  }
  void dropCursor() { cursor_block_ = -1; }
  // add with its cursor rules; returns the position of `termId`'s entry.
  Position addAt(int32_t termId, bool phrase);
  // Inserts a new entry before the entry at `at` (splitting a full block) and
  // returns the new entry's position.
  Position insertBefore(Position at, const VectorEntry& entry);
  // Appends `entry` after the last entry and returns its position.
  Position append(const VectorEntry& entry);

  std::vector<std::vector<VectorEntry>> blocks_;  // none empty
  size_t size_ = 0;
  int64_t cursor_block_ = -1;  // -1: no cursor
  size_t cursor_index_ = 0;
};

}  // namespace toolchain

#endif  // INDEX_MODEL_SPARSE_VECTOR_H_
