// PostingsFile reads a postings file (postings_layout.h; written by
// postings_image.h) in place: from a read-only mapping of the file, or from
// an image held in memory. Opening checks the header (magic, major version,
// byte order, size, checksum) and the checksums of the small sections; the
// term table is checked a group of 1024 entries at a time and each term's
// postings the first time they are read, so opening costs a few pages
// however large the file, and only what queries touch is read. A file that
// fails a check is refused with
//   "Error: damaged postings file <path>: <what>\n"
// (or, for another major version, "Error: postings file <path> has format
// version M.m; this program reads version 1\n") on standard error, status 1,
// and a detail line saying that tarnix --postings-only writes it again.
//
// All operations are const and may run on several threads at once.
#ifndef INDEX_BINARY_POSTINGS_FILE_H_
#define INDEX_BINARY_POSTINGS_FILE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "index-binary/checked_file.h"
#include "index-binary/postings_layout.h"

namespace toolchain {

class PostingsFile {
 public:
  // One term's postings: its entry in the term table and where its chunk
  // starts.
  struct Term {
    postings_layout::TermEntry entry;
    const std::byte* chunk;
    uint32_t blockCount;
  };

  // What bounds the scores of a term's postings.
  struct Statistics {
    int32_t maxCount = std::numeric_limits<int32_t>::min();
    int32_t minCount = std::numeric_limits<int32_t>::max();
    int64_t minLength = std::numeric_limits<int64_t>::max();
  };

  // Maps the file at `path` and checks it as above. Returns null, leaving
  // `errorCode` set, when the file cannot be opened or mapped.
  static std::unique_ptr<PostingsFile> map(const std::string& path, int& errorCode);
  // Reads `image`, named `name` in messages, as a postings file.
  static std::unique_ptr<PostingsFile> fromImage(std::string image, std::string name);

  PostingsFile(const PostingsFile&) = delete;
  PostingsFile& operator=(const PostingsFile&) = delete;

  const std::string& path() const { return file_.path(); }
  const postings_layout::Header& header() const { return header_; }
  // Ends the run unless the file belongs to the build `expected` names
  // (CheckedFile::checkBuildIdentity): a file of another build is refused
  // whatever its size.
  void checkBuildIdentity(uint64_t expected) const;
  const postings_layout::Summary& summary() const { return summary_; }

  // Row `row`'s length (sum of counts) and number of entries; 0 outside
  // 0 .. rowCount - 1.
  int64_t rowLength(int32_t row) const;
  uint32_t rowEntries(int32_t row) const;
  // Row `row`'s docno ("" outside the rows).
  std::string_view docno(int32_t row) const;

  // The postings of `termId`, none when the term has none.
  std::optional<Term> findTerm(int32_t termId) const;
  // The term at position `index` (0 .. termCount - 1) of the term table, in
  // ascending term order.
  Term termAt(size_t index) const;

  // Block `index` of `term` (0 .. blockCount - 1), with its bounds (for a
  // term of one block, found by decoding it).
  postings_layout::Block block(const Term& term, uint32_t index) const;
  // The same without decoding: for a term of one block, its rows are then
  // given as 0 .. rowCount - 1 and its count, length and weight bounds are
  // left 0, which decodeBlock does not read.
  postings_layout::Block blockToDecode(const Term& term, uint32_t index) const;
  // Decodes `block` of `term` into `rows`, `counts` and `weights`
  // (block.postings values each; at most 128).
  void decodeBlock(const Term& term, const postings_layout::Block& block, int32_t* rows,
                   int32_t* counts, float* weights) const;
  // The bounds over all of `term`'s blocks.
  Statistics statistics(const Term& term) const;

 private:
  explicit PostingsFile(CheckedFile file);
  // Checks the header and the sections.
  void open();
  [[noreturn]] void fail(const std::string& what) const;
  Term termOf(const postings_layout::TermEntry& entry) const;
  std::span<const std::byte> sectionBytes(postings_layout::SectionKind kind) const;
  // Checks group `group` of the term table once.
  void checkGroup(size_t group) const;
  // Checks the chunk of the term at `index` once.
  void checkChunk(size_t index, const postings_layout::TermEntry& entry) const;

  CheckedFile file_;
  std::span<const std::byte> bytes_;
  postings_layout::Header header_{};
  postings_layout::Summary summary_{};
  postings_layout::Section sections_[postings_layout::kSectionCount]{};
  std::span<const std::byte> row_lengths_;
  std::span<const std::byte> row_entries_;
  std::span<const std::byte> docno_offsets_;
  std::span<const std::byte> docno_bytes_;
  std::span<const std::byte> groups_;
  std::span<const std::byte> terms_;
  std::span<const std::byte> postings_;
  size_t group_count_ = 0;
  // 1 once a group, a term's chunk, has passed its check.
  std::unique_ptr<std::atomic<uint8_t>[]> group_checked_;
  std::unique_ptr<std::atomic<uint8_t>[]> chunk_checked_;
};

}  // namespace toolchain

#endif  // INDEX_BINARY_POSTINGS_FILE_H_
