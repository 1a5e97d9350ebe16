/*
 * Answers vocabulary lookups straight from the bytes of a lexicon file. Both factories construct
 * the object and then call open, which checks the header and the tables' sizes and sets the
 * section spans; no lookup may come before it. A text lookup narrows a range of the sorted entries
 * and then asks exact for the key that ends there, while a number goes through the term-number
 * table. Entries, numbers and texts are used after checkGroup has passed their group, and
 * group_checked_, shared by all threads, remembers that.
 */
#include "index-binary/lexicon_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/fatal_error.h"
#include "index-binary/checked_file.h"
#include "index-model/term_trie.h"
#include "index-text/byte_checksum.h"

namespace toolchain {

using namespace lexicon_layout;

namespace {

constexpr char kRewriteHint[] =
    "tarnix --postings-only DIR writes the lexicon file again from the index's text files";

const CheckedFile::Kind kKind{"lexicon", std::string_view(kMagic, sizeof(kMagic)), kMajorVersion,
                              kSectionCount, kRewriteHint};

template <typename T>
T readAt(std::span<const std::byte> bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Keys are compared by this slot, not by the raw byte, so spellings that share slots find the same
// entry.
int slotOf(char byte) { return TermTrie::childIndex(static_cast<unsigned char>(byte)); }

}  // namespace

// bytes_ is taken from the member after the move, which needs file_ to be declared first: a short
// image can live inside its string object, so a span taken from the parameter could point at the
// wrong place.
LexiconFile::LexiconFile(CheckedFile file) : file_(std::move(file)), bytes_(file_.bytes()) {}

std::unique_ptr<LexiconFile> LexiconFile::map(const std::string& path, int& errorCode) {
  std::optional<CheckedFile> mapped = CheckedFile::map(path, errorCode);
  if (!mapped.has_value()) return nullptr;
  std::unique_ptr<LexiconFile> file(new LexiconFile(std::move(*mapped)));
  file->open();
  return file;
}

std::unique_ptr<LexiconFile> LexiconFile::fromImage(std::string image, std::string name) {
  std::unique_ptr<LexiconFile> file(
      new LexiconFile(CheckedFile::fromImage(std::move(image), std::move(name))));
  file->open();
  return file;
}

void LexiconFile::fail(const std::string& what) const { file_.fail(kKind, what); }

void LexiconFile::checkBuildIdentity(uint64_t expected) const {
  file_.checkBuildIdentity(kKind, expected);
}

// Kinds count from 1: kind 2 has its table entry at 64 + 24 = byte 88. The section's place must
// already have passed the check in open.
std::span<const std::byte> LexiconFile::sectionBytes(SectionKind kind) const {
  const Section section =
      readAt<Section>(bytes_, sizeof(Header) + (static_cast<size_t>(kind) - 1) * sizeof(Section));
  return bytes_.subspan(section.offset, section.bytes);
}

void LexiconFile::open() {
  file_.checkHeader(kKind);
  header_ = readAt<Header>(bytes_, 0);
  // The sections this version reads come first, in kind order; a newer
  // minor version's sections follow and are skipped.
  for (uint32_t s = 0; s < header_.sectionCount; ++s) {
    const Section section = readAt<Section>(bytes_, sizeof(Header) + s * sizeof(Section));
    // Two comparisons without a sum, since offset + bytes could wrap past 64 bits and look small.
    // The subtraction is reached only when offset is at most the size.
    if (section.offset > bytes_.size() || section.bytes > bytes_.size() - section.offset) {
      fail("section " + std::to_string(section.kind) + " lies beyond the end");
    }
    if (s < kSectionCount && section.kind != s + 1) fail("sections out of order");
  }
  groups_ = sectionBytes(SectionKind::kGroups);
  entries_ = sectionBytes(SectionKind::kEntries);
  numbers_ = sectionBytes(SectionKind::kTermNumbers);
  texts_ = sectionBytes(SectionKind::kTexts);
  if (byteChecksum(groups_) != readAt<Section>(bytes_, sizeof(Header)).checksum) {
    fail("checksum mismatch in the group table");
  }
  const size_t entries = header_.entryCount;
  // Rounds up, so 600 entries make (600 + 255) / 256 = 3 groups and 0 entries make none.
  group_count_ = (entries + kGroupEntries - 1) / kGroupEntries;
  if (entries > static_cast<size_t>(INT32_MAX) || entries_.size() != entries * sizeof(Entry) ||
      numbers_.size() != entries * sizeof(int32_t) ||
      groups_.size() != group_count_ * sizeof(Group)) {
    fail("tables do not match the entry count");
  }
  group_checked_ = std::make_unique<std::atomic<uint8_t>[]>(group_count_);
}

void LexiconFile::checkGroup(uint32_t g) const {
  // Threads that meet here with the flag still 0 each run the whole check, which only reads the
  // file. The acquire load pairs with the release store at the end.
  if (group_checked_[g].load(std::memory_order_acquire) != 0) return;
  const Group group = readAt<Group>(groups_, size_t{g} * sizeof(Group));
  const size_t first = size_t{g} * kGroupEntries;
  // The last group may be short: of 600 entries group 2 holds 600 - 512 = 88.
  const size_t count = std::min<size_t>(kGroupEntries, header_.entryCount - first);
  const std::string which = " of entry group " + std::to_string(g);
  if (byteChecksum(entries_.subspan(first * sizeof(Entry), count * sizeof(Entry))) !=
      group.entriesChecksum) {
    fail("checksum mismatch in the entries" + which);
  }
  if (byteChecksum(numbers_.subspan(first * sizeof(int32_t), count * sizeof(int32_t))) !=
      group.termNumbersChecksum) {
    fail("checksum mismatch in the term numbers" + which);
  }
  // The group's texts follow one another; each must lie in the section.
  uint64_t textEnd = readAt<Entry>(entries_, first * sizeof(Entry)).textOffset;
  // This is the first entry's own offset, still unchecked; the first turn of the loop refuses it
  // when it lies outside the section, before any text is read.
  const uint64_t textStart = textEnd;
  for (size_t i = first; i < first + count; ++i) {
    const Entry entry = readAt<Entry>(entries_, i * sizeof(Entry));
    if (entry.textOffset != textEnd || entry.textBytes > texts_.size() ||
        entry.textOffset > texts_.size() - entry.textBytes) {
      fail("bad term text" + which);
    }
    textEnd += entry.textBytes;
    const int32_t number = readAt<int32_t>(numbers_, i * sizeof(int32_t));
    if (number != kNoEntry && (number < 0 || static_cast<uint32_t>(number) >= header_.entryCount)) {
      fail("bad term number table" + which);
    }
  }
  if (byteChecksum(texts_.subspan(textStart, textEnd - textStart)) != group.textsChecksum) {
    fail("checksum mismatch in the texts" + which);
  }
  group_checked_[g].store(1, std::memory_order_release);
}

void LexiconFile::checkGroupOf(uint32_t entry) const { checkGroup(entry / kGroupEntries); }

Entry LexiconFile::entryAt(uint32_t entry) const {
  checkGroupOf(entry);
  return readAt<Entry>(entries_, size_t{entry} * sizeof(Entry));
}

std::string_view LexiconFile::textOf(const Entry& entry) const {
  return {reinterpret_cast<const char*>(texts_.data()) + entry.textOffset, entry.textBytes};
}

std::string_view LexiconFile::keyOf(uint32_t entry) const {
  checkGroupOf(entry);
  // Only the text's place is read, not the whole entry.
  const size_t at = size_t{entry} * sizeof(Entry);
  const auto offset = readAt<uint64_t>(entries_, at + offsetof(Entry, textOffset));
  const auto bytes = readAt<uint32_t>(entries_, at + offsetof(Entry, textBytes));
  return {reinterpret_cast<const char*>(texts_.data()) + offset, bytes};
}

uint32_t LexiconFile::find(std::string_view text) const { return exact(narrow(all(), text)); }

// Two binary searches find the run of keys that continue with `piece`. Among the keys a, ab, abc
// and b at depth 0, the piece ab gives compare results below 0, 0, 0 and above 0, so the range is
// 1 to 3 at depth 2. The range must come from all() or an earlier narrow on this file, as its
// depth is taken as given.
LexiconFile::Range LexiconFile::narrow(Range range, std::string_view piece) const {
  if (piece.empty() || range.low >= range.high) return range;
  // In the range every key has the same first `depth` slots, so the keys
  // are in the order of what follows. Compared with `piece`: below 0 when
  // the key's next slots come before it (or the key ends first), 0 when the
  // key continues with it, above 0 when they come after it.
  const size_t depth = range.depth;
  auto compare = [&](uint32_t entry) {
    const std::string_view key = keyOf(entry);
    for (size_t i = 0; i < piece.size(); ++i) {
      if (depth + i >= key.size()) return -1;
      const int order = slotOf(key[depth + i]) - slotOf(piece[i]);
      if (order != 0) return order;
    }
    return 0;
  };
  // The first entry not before the piece, then the first after it.
  uint32_t low = range.low;
  uint32_t high = range.high;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (compare(middle) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const uint32_t first = low;
  high = range.high;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (compare(middle) <= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return Range{first, low, static_cast<uint32_t>(depth + piece.size())};
}

uint32_t LexiconFile::exact(Range range) const {
  if (range.low >= range.high) return kNone;
  // A key that ends at the prefix sorts before its extensions, so only the first entry can be it.
  // In the range 1 to 3 at depth 2, ab has 2 bytes, so entry 1 is returned.
  return keyOf(range.low).size() == range.depth ? range.low : kNone;
}

uint32_t LexiconFile::entryOfNumber(int32_t termId) const {
  if (termId < 0 || static_cast<uint32_t>(termId) >= entryCount()) return kNone;
  // This checks the group of the slot that is read. The entry found may lie in another group,
  // which is checked when that entry is read.
  checkGroupOf(static_cast<uint32_t>(termId));
  const int32_t entry = readAt<int32_t>(numbers_, static_cast<size_t>(termId) * sizeof(int32_t));
  return entry == kNoEntry ? kNone : static_cast<uint32_t>(entry);
}

TermRecord LexiconFile::record(uint32_t entry) const {
  const Entry fields = entryAt(entry);
  TermRecord made;
  made.text = textOf(fields);
  made.termId = fields.termId;
  made.occurrences = fields.occurrences;
  made.postingOffset = fields.postingOffset;
  made.lastDocument = fields.lastDocument;
  made.documentFrequency = fields.documentFrequency;
  made.uncounted = (fields.flags & kUncounted) != 0;
  made.selected = (fields.flags & kSelected) != 0;
  made.contextLength = fields.contextLength;
  made.weight = fields.weight;
  return made;
}

}  // namespace toolchain
