// LexiconFile reads a lexicon file (lexicon_layout.h; written by
// lexicon_image.h) in place: from a read-only mapping of the file, or from an
// image held in memory. It answers every lookup of the vocabulary it was made
// from (TermTrie after VocabularyFile::read) by binary search over the
// entries, which are in key order, so opening it parses nothing.
//
// Opening checks the header (magic, major version, byte order, size,
// checksum) and the group table; each group of 256 entries, with its slots
// of the term-number table and its texts, is checked the first time a
// lookup reads it, so only what queries touch is read. A file that fails a
// check is refused with
//   "Error: damaged lexicon file <path>: <what>\n"
// (or, for another major version, "Error: lexicon file <path> has format
// version M.m; this program reads version 1\n") on standard error, status 1,
// and a detail line saying that tarnix --postings-only writes it again.
//
// All operations are const and may run on several threads at once.
#ifndef INDEX_BINARY_LEXICON_FILE_H_
#define INDEX_BINARY_LEXICON_FILE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "index-binary/checked_file.h"
#include "index-binary/lexicon_layout.h"
#include "index-model/term_record.h"

namespace toolchain {

class LexiconFile {
 public:
  // No entry.
  static constexpr uint32_t kNone = UINT32_MAX;

  // The entries whose keys begin with the same `depth` folded bytes: those
  // from `low` to `high` - 1 (none when low == high).
  struct Range {
    uint32_t low;
    uint32_t high;
    uint32_t depth;
  };

  // Maps the file at `path` and checks it as above. Returns null, leaving
  // `errorCode` set, when the file cannot be opened or mapped.
  static std::unique_ptr<LexiconFile> map(const std::string& path, int& errorCode);
  // Reads `image`, named `name` in messages, as a lexicon file.
  static std::unique_ptr<LexiconFile> fromImage(std::string image, std::string name);

  LexiconFile(const LexiconFile&) = delete;
  LexiconFile& operator=(const LexiconFile&) = delete;

  const std::string& path() const { return file_.path(); }
  const lexicon_layout::Header& header() const { return header_; }
  // Ends the run unless the file belongs to the build `expected` names
  // (CheckedFile::checkBuildIdentity): a file of another build is refused
  // whatever its size.
  void checkBuildIdentity(uint64_t expected) const;
  // Entries (distinct keys).
  uint32_t entryCount() const { return header_.entryCount; }

  // The entry of the key of `text`, or kNone.
  uint32_t find(std::string_view text) const;

  // Every entry: the range of the empty prefix.
  Range all() const { return Range{0, entryCount(), 0}; }
  // The entries of `range` whose keys continue with the folded bytes of
  // `piece` (an empty range when none does).
  Range narrow(Range range, std::string_view piece) const;
  // The entry of `range` whose key is its prefix itself, or kNone.
  uint32_t exact(Range range) const;

  // The entry term number `termId` finds, or kNone.
  uint32_t entryOfNumber(int32_t termId) const;

  // The record of entry `entry` (below entryCount()). Its text views the
  // mapped file: valid as long as this object.
  TermRecord record(uint32_t entry) const;

 private:
  explicit LexiconFile(CheckedFile file);
  void open();
  [[noreturn]] void fail(const std::string& what) const;
  std::span<const std::byte> sectionBytes(lexicon_layout::SectionKind kind) const;
  // Checks entry `entry`'s group once; every read of an entry goes through it.
  void checkGroupOf(uint32_t entry) const;
  void checkGroup(uint32_t group) const;
  lexicon_layout::Entry entryAt(uint32_t entry) const;
  std::string_view textOf(const lexicon_layout::Entry& entry) const;
  // Entry `entry`'s key (its text), its group checked.
  std::string_view keyOf(uint32_t entry) const;

  CheckedFile file_;
  std::span<const std::byte> bytes_;
  lexicon_layout::Header header_{};
  std::span<const std::byte> groups_;
  std::span<const std::byte> entries_;
  std::span<const std::byte> numbers_;
  std::span<const std::byte> texts_;
  size_t group_count_ = 0;
  // 1 once a group has passed its check.
  std::unique_ptr<std::atomic<uint8_t>[]> group_checked_;
};

}  // namespace toolchain

#endif  // INDEX_BINARY_LEXICON_FILE_H_
