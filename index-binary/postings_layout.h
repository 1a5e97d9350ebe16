// The byte layout of the postings file (DIR/docs/postings and one per
// shard), shared by its writer (postings_image.h) and its reader
// (postings_file.h); docs/formats.md describes it field by field. Every
// record is read and written with memcpy at its offset, so the mapping
// needs no alignment; numbers are in the writing machine's byte order, which
// the header's byte-order mark records.
#ifndef INDEX_BINARY_POSTINGS_LAYOUT_H_
#define INDEX_BINARY_POSTINGS_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "index-binary/binary_file_layout.h"

namespace toolchain::postings_layout {

inline constexpr char kMagic[8] = {'T', 'N', 'X', 'P', 'O', 'S', 'T', 'S'};
// A reader refuses a file of another major version; a newer minor version
// only adds what older readers may ignore.
inline constexpr uint16_t kMajorVersion = 2;
inline constexpr uint16_t kMinorVersion = 0;
using binary_file_layout::kByteOrderMark;
// Postings per block; the last block of a term may hold fewer.
inline constexpr uint32_t kBlockPostings = 128;
// Term entries per group of the term table (each group has its checksum).
inline constexpr uint32_t kTermGroupEntries = 1024;
// Zero bytes after the last term's postings: the integer decoder may read
// ahead of the bytes it decodes.
inline constexpr size_t kTailPadding = 16;

struct Header {
  char magic[8];
  uint16_t major;
  uint16_t minor;
  uint32_t byteOrder;
  uint64_t fileBytes;
  // The id of the build the file belongs to (the id of DIR/docs/build).
  uint64_t buildIdentity;
  int64_t modelBytes;
  uint64_t modelSample;
  uint32_t sectionCount;
  uint32_t reserved0;
  uint32_t reserved1;
  // CRC-32 of the header's first 60 bytes and the section table.
  uint32_t headerChecksum;
};
static_assert(binary_file_layout::sharesTheHeaderLayout<Header>());

enum class SectionKind : uint32_t {
  kSummary = 1,
  kRowLengths = 2,
  kRowEntries = 3,
  kDocnoOffsets = 4,
  kDocnoBytes = 5,
  kTermGroups = 6,
  kTerms = 7,
  kPostings = 8,
};
inline constexpr uint32_t kSectionCount = 8;

// Sections: the table holds a CRC-32 for each but the term table and the
// postings, which are checked group by group and term by term instead.
using binary_file_layout::Section;

struct Summary {
  int64_t modelLines;
  int64_t nonEmptyRows;
  double lengthSum;
  int32_t rowCount;
  uint32_t blockPostings;
  int64_t termCount;
  int64_t postingCount;
};
static_assert(sizeof(Summary) == 48);

struct TermGroup {
  int32_t firstTermId;
  int32_t lastTermId;
  uint32_t entries;
  uint32_t checksum;  // CRC-32 of the group's term entries
};
static_assert(sizeof(TermGroup) == 16);

struct TermEntry {
  int32_t termId;
  uint32_t postingCount;
  uint64_t chunkOffset;  // from the start of the postings section
  uint32_t chunkBytes;
  uint32_t chunkChecksum;  // CRC-32 of the chunk
};
static_assert(sizeof(TermEntry) == 24);

// The entry of one block in the table that opens the chunk of a term of
// more than one block (a term of one block has no table: its bounds come
// from its decoded postings).
struct BlockEntry {
  int32_t firstRow;
  int32_t lastRow;
  uint32_t dataOffset;  // from the start of the term's chunk
  uint32_t dataBytes;
  int32_t maxCount;
  int32_t minCount;
  int64_t minLength;
  float maxWeight;
  float minWeight;
};
static_assert(sizeof(BlockEntry) == 40);

// One block as the reader hands it out: its entry, its number of postings
// and the row its row gaps start from (0 for the first block, else the
// last row of the block before).
struct Block {
  BlockEntry entry;
  uint32_t postings;
  int32_t base;
};

// The record of type T at byte `offset` of `bytes` (the caller has checked
// the bounds).
template <typename T>
T readAt(std::span<const std::byte> bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

}  // namespace toolchain::postings_layout

#endif  // INDEX_BINARY_POSTINGS_LAYOUT_H_
