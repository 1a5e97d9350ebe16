/*
 * Finds, counts and inserts entries in a run of sorted blocks and moves one cursor over them.
 * Additions pass through addAt, which takes a place from lowerBound and then counts, appends or
 * inserts; line reading uses the same path, one group at a time. No block is left empty, so once
 * blocks_ is known to be non-empty, front() and back() may be called on its blocks. append and
 * insertBefore leave the cursor to their caller, because shifted entries can make the old pair
 * point at another term.
 */
#include "index-model/sparse_vector.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/line_reader.h"
#include "base/number_parse.h"
#include "index-model/vector_entry_format.h"
#include "index-text/blank_splitter.h"

namespace toolchain {

namespace {

// The fields not set here keep the defaults of VectorEntry, so add and copyFrom both depend on
// those defaults for what a new entry holds.
VectorEntry newEntry(int32_t termId, bool phrase) {
  VectorEntry entry;
  entry.termId = termId;
  entry.phrase = phrase;
  return entry;
}

bool termIdBelow(const VectorEntry& entry, int32_t termId) { return entry.termId < termId; }

}  // namespace

void SparseVector::clear() {
  blocks_.clear();
  size_ = 0;
  dropCursor();
}

SparseVector::Position SparseVector::lowerBound(int32_t termId) const {
  const std::vector<VectorEntry>& last = blocks_.back();
  // Appends in ascending order are the common case: one comparison.
  if (last.back().termId < termId) return {blocks_.size() - 1, last.size()};
  // The first block whose last entry is not below termId; the last block
  // qualifies, so the search stays inside [0, blocks - 1].
  size_t low = 0;
  size_t high = blocks_.size() - 1;
  // With blocks ending in 10, 20 and 30 and termId 15, the middle block (20) becomes high, then
  // the first (10) moves low to 1, and the search stops at the block ending in 20.
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (blocks_[middle].back().termId < termId) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const std::vector<VectorEntry>& block = blocks_[low];
  auto found = std::lower_bound(block.begin(), block.end(), termId, termIdBelow);
  return {low, static_cast<size_t>(found - block.begin())};
}

SparseVector::Position SparseVector::append(const VectorEntry& entry) {
  // Blocks grow as they need, so a block opened for a few last entries stays
  // small.
  if (blocks_.empty() || blocks_.back().size() == kBlockCapacity) blocks_.emplace_back();
  blocks_.back().push_back(entry);
  ++size_;
  return {blocks_.size() - 1, blocks_.back().size() - 1};
}

SparseVector::Position SparseVector::insertBefore(Position at, const VectorEntry& entry) {
  if (blocks_[at.block].size() == kBlockCapacity) {
    constexpr size_t kHalf = kBlockCapacity / 2;
    std::vector<VectorEntry>& full = blocks_[at.block];
    // The upper half must be copied out before the resize drops it from the full block.
    std::vector<VectorEntry> upper(full.begin() + kHalf, full.end());
    full.resize(kHalf);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at.block) + 1, std::move(upper));
    // Index 128 stays in the lower block, where the entry goes in at the end; index 200 becomes
    // index 72 of the new upper block.
    if (at.index > kHalf) {
      at.block += 1;
      at.index -= kHalf;
    }
  }
  // Looked up again, since the insert into blocks_ may have moved the blocks and left `full`
  // dangling.
  std::vector<VectorEntry>& block = blocks_[at.block];
  block.insert(block.begin() + static_cast<std::ptrdiff_t>(at.index), entry);
  ++size_;
  return at;
}

SparseVector::Position SparseVector::addAt(int32_t termId, bool phrase) {
  // lowerBound reads the last block, so an empty vector has to be handled before it is called.
  if (blocks_.empty()) {
    Position added = append(newEntry(termId, phrase));
    setCursor(added.block, added.index);
    return added;
  }
  Position at = lowerBound(termId);
  if (at.index == blocks_[at.block].size()) {
    // Beyond the last entry: the new entry becomes the last, with the cursor.
    Position added = append(newEntry(termId, phrase));
    setCursor(added.block, added.index);
    return added;
  }
  VectorEntry& found = blocks_[at.block][at.index];
  if (found.termId == termId) {
    // A count read from a file may already be the largest value: it saturates.
    if (found.count < std::numeric_limits<int32_t>::max()) found.count += 1;
    setCursor(at.block, at.index);
    return at;
  }
  // In front of a larger entry: the cursor goes to that following entry.
  Position added = insertBefore(at, newEntry(termId, phrase));
  // After a split at index 128 the new entry is the last of the lower block, and the larger entry
  // it went in front of is the first of the next one.
  if (added.index + 1 < blocks_[added.block].size()) {
    setCursor(added.block, added.index + 1);
  } else {
    setCursor(added.block + 1, 0);
  }
  return added;
}

void SparseVector::add(int32_t termId, bool phrase) {
  if (termId == -1) return;
  addAt(termId, phrase);
}

VectorEntry& SparseVector::addAndSelect(int32_t termId, bool phrase) {
  Position at = addAt(termId, phrase);
  // When addAt inserted a new entry, it left the cursor on the larger entry behind it, so the
  // cursor is moved back.
  setCursor(at.block, at.index);
  return blocks_[at.block][at.index];
}

bool SparseVector::find(int32_t termId) {
  if (!blocks_.empty()) {
    Position at = lowerBound(termId);
    // For a termId beyond the last entry the index equals the block size, so the bound is tested
    // before the entry is read.
    if (at.index < blocks_[at.block].size() && blocks_[at.block][at.index].termId == termId) {
      setCursor(at.block, at.index);
      return true;
    }
  }
  dropCursor();
  return false;
}

bool SparseVector::first() {
  if (blocks_.empty()) return false;
  setCursor(0, 0);
  return true;
}

bool SparseVector::next() {
  if (!hasCursor()) return false;
  size_t block = static_cast<size_t>(cursor_block_);
  if (cursor_index_ + 1 < blocks_[block].size()) {
    ++cursor_index_;
    return true;
  }
  if (block + 1 < blocks_.size()) {
    setCursor(block + 1, 0);
    return true;
  }
  dropCursor();
  return false;
}

bool SparseVector::setCount(int32_t count) {
  if (!hasCursor()) return false;
  current().count = count;
  return true;
}

bool SparseVector::setWeight(float weight) {
  if (!hasCursor()) return false;
  current().weight = weight;
  return true;
}

bool SparseVector::setAuxWeight(float auxWeight) {
  if (!hasCursor()) return false;
  current().auxWeight = auxWeight;
  return true;
}

bool SparseVector::setPhrase(bool phrase) {
  if (!hasCursor()) return false;
  current().phrase = phrase;
  return true;
}

int32_t SparseVector::maxCount() {
  dropCursor();
  if (blocks_.empty()) return -1;
  // Starting from a real count rather than 0 keeps the result right when all counts are negative.
  int32_t largest = blocks_.front().front().count;
  visitEntries([&](const VectorEntry& entry) { largest = std::max(largest, entry.count); });
  return largest;
}

void SparseVector::copyFrom(const SparseVector& other) {
  // Built aside so that `other` may be this same vector: its entries stay intact until the copy is
  // complete.
  std::vector<std::vector<VectorEntry>> copy;
  copy.reserve(other.blocks_.size());
  for (const std::vector<VectorEntry>& block : other.blocks_) {
    std::vector<VectorEntry>& target = copy.emplace_back();
    target.reserve(block.size());
    for (const VectorEntry& entry : block) {
      VectorEntry& added = target.emplace_back(newEntry(entry.termId, false));
      added.count = entry.count;
      added.weight = entry.weight;
    }
  }
  size_ = other.size_;
  blocks_ = std::move(copy);
  if (blocks_.empty()) {
    dropCursor();
  } else {
    setCursor(blocks_.size() - 1, blocks_.back().size() - 1);
  }
}

void SparseVector::addEntryTokens(std::string_view tokens, bool takePhrase) {
  BlankSplitter splitter(tokens);
  std::string_view group[5];
  for (;;) {
    for (std::string_view& token : group) {
      if (!splitter.next(token)) return;  // an incomplete group is ignored
    }
    int32_t termId = parseLeadingInt(group[0]);
    if (termId == -1) continue;
    bool phrase = parseLeadingInt(group[4]) != 0;
    VectorEntry& entry = addAndSelect(termId, phrase);
    // Replaces the count that the add has just made or raised, so when a termId occurs in two
    // groups the numbers of the later group stand.
    entry.count = parseLeadingInt(group[1]);
    entry.weight = parseLeadingFloat(group[2]);
    entry.auxWeight = parseLeadingFloat(group[3]);
    // Without takePhrase, a repeated termId keeps the flag of its first group, because adding to
    // an existing entry does not change it.
    if (takePhrase) entry.phrase = phrase;
  }
}

bool SparseVector::readVectorLine(VectorLineInput& input, const std::string& path) {
  LineReader* reader = input.reader();
  if (reader == nullptr) failWith({.kind = ErrorKind::kModelFileUnopened, .path = path});
  // Cleared before the read, so that the end of the input leaves no entries of the previous line.
  clear();
  std::string_view line;
  if (!reader->next(line)) return false;
  BlankSplitter splitter(dropCarriageReturn(line));
  std::string_view label;
  // A line with nothing after its label gives an empty vector and still returns true, which sets
  // it apart from the end of the input.
  if (splitter.next(label)) addEntryTokens(splitter.remainder(), false);
  return true;
}

bool SparseVector::writeVectorLine(File& file, const std::string& path) const {
  // The message names no file; the detail line does when there is a path.
  if (!file.isOpen()) failWith({.kind = ErrorKind::kOutputFileFailed});
  // The 1 takes the place of the label token that readVectorLine skips.
  std::string line = " 1 ";
  visitEntries([&](const VectorEntry& entry) { appendVectorEntry(line, entry, "  "); });
  line.push_back('\n');
  // Flushing here makes a failure of buffered output show up in this call.
  if (!file.write(line) || std::fflush(file.get()) != 0) {
    // Saved first, because building the detail text may change errno; EIO serves when no error
    // number was set.
    const int failure = errno != 0 ? errno : EIO;
    failWith({.kind = ErrorKind::kOutputFileFailed,
              .errorNumber = failure,
              .detail = path.empty() ? "" : failureDetail("cannot write", path, failure)});
  }
  return true;
}

}  // namespace toolchain
