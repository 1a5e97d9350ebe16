// What every binary index file (the postings file, the lexicon file) lays
// out alike: the byte-order mark, the places of the header fields its
// checks read (checked_file.h), and the section table's entries. Each
// file's own layout (postings_layout.h, lexicon_layout.h) fills the rest of
// its 64-byte header and asserts that these fields stand where they are
// said to.
#ifndef INDEX_BINARY_BINARY_FILE_LAYOUT_H_
#define INDEX_BINARY_BINARY_FILE_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace toolchain::binary_file_layout {

inline constexpr uint32_t kByteOrderMark = 0x01020304;

// The header: magic (8 bytes at 0), major and minor version (u16), the
// byte-order mark (u32), the size of the whole file (u64), the build
// identity of the index the file belongs to (u64, BuildIdentity's id), the
// number of sections (u32) and the CRC-32 of the bytes before it and of the
// section table (u32, the header's last field).
inline constexpr size_t kHeaderBytes = 64;
inline constexpr size_t kMajorOffset = 8;
inline constexpr size_t kMinorOffset = 10;
inline constexpr size_t kByteOrderOffset = 12;
inline constexpr size_t kFileBytesOffset = 16;
inline constexpr size_t kBuildIdentityOffset = 24;
inline constexpr size_t kSectionCountOffset = 48;
inline constexpr size_t kHeaderChecksumOffset = 60;

// One entry of the section table, which follows the header.
struct Section {
  uint32_t kind;
  // CRC-32 of the section's bytes, or 0 for a section checked in parts.
  uint32_t checksum;
  uint64_t offset;
  uint64_t bytes;
};
static_assert(sizeof(Section) == 24);

// True when a file's Header type puts the shared fields where the checks
// read them.
template <typename Header>
constexpr bool sharesTheHeaderLayout() {
  return sizeof(Header) == kHeaderBytes && offsetof(Header, major) == kMajorOffset &&
         offsetof(Header, minor) == kMinorOffset &&
         offsetof(Header, byteOrder) == kByteOrderOffset &&
         offsetof(Header, fileBytes) == kFileBytesOffset &&
         offsetof(Header, buildIdentity) == kBuildIdentityOffset &&
         offsetof(Header, sectionCount) == kSectionCountOffset &&
         offsetof(Header, headerChecksum) == kHeaderChecksumOffset;
}

}  // namespace toolchain::binary_file_layout

#endif  // INDEX_BINARY_BINARY_FILE_LAYOUT_H_
