// The byte layout of the lexicon file (DIR/docs/lexicon), shared by its
// writer (lexicon_image.h) and its reader (lexicon_file.h); docs/formats.md
// describes it field by field. The lexicon holds the vocabulary exactly as
// reading DIR/docs/vocabulary gives it, in the order of its keys, so a
// reader finds a term by binary search in the mapping instead of parsing
// the text file. Records are read and written with memcpy at their offset
// (no alignment needed); numbers are in the writing machine's byte order,
// which the header's byte-order mark records.
#ifndef INDEX_BINARY_LEXICON_LAYOUT_H_
#define INDEX_BINARY_LEXICON_LAYOUT_H_

#include <cstddef>
#include <cstdint>

#include "index-binary/binary_file_layout.h"

namespace toolchain::lexicon_layout {

inline constexpr char kMagic[8] = {'T', 'N', 'X', 'L', 'E', 'X', 'C', 'N'};
// A reader refuses a file of another major version; a newer minor version
// only adds sections older readers skip.
inline constexpr uint16_t kMajorVersion = 2;
inline constexpr uint16_t kMinorVersion = 0;
using binary_file_layout::kByteOrderMark;
// Entries per group: each group has checksums of its entries, of the
// term-number table's slots of the same range and of its entries' texts.
inline constexpr uint32_t kGroupEntries = 256;

struct Header {
  char magic[8];
  uint16_t major;
  uint16_t minor;
  uint32_t byteOrder;
  uint64_t fileBytes;
  // The id of the build the file belongs to (the id of DIR/docs/build).
  uint64_t buildIdentity;
  // The vocabulary file the lexicon was made from: its size and the CRC-32
  // of its first and last 64 KiB.
  int64_t vocabularyBytes;
  uint32_t vocabularySample;
  // Entries (distinct keys), and the length of the term-number table.
  uint32_t entryCount;
  uint32_t sectionCount;
  // Lines of the vocabulary file that had fewer than nine fields.
  uint32_t skippedLines;
  uint32_t reserved0;
  // CRC-32 of the header's first 60 bytes and the section table.
  uint32_t headerChecksum;
};
static_assert(binary_file_layout::sharesTheHeaderLayout<Header>());

enum class SectionKind : uint32_t {
  kGroups = 1,
  kEntries = 2,
  kTermNumbers = 3,
  kTexts = 4,
};
inline constexpr uint32_t kSectionCount = 4;

// Sections: the table holds a CRC-32 for the group table; the others are
// checked a group at a time.
using binary_file_layout::Section;

struct Group {
  uint32_t entriesChecksum;
  uint32_t termNumbersChecksum;
  uint32_t textsChecksum;
  uint32_t reserved;
};
static_assert(sizeof(Group) == 16);

// Flags of an entry.
inline constexpr uint32_t kUncounted = 1;
inline constexpr uint32_t kSelected = 2;

// One vocabulary record. Entries are in the order of their keys: a key
// compares byte by byte through the vocabulary's fold (TermTrie::childIndex),
// a key before every longer key it begins.
struct Entry {
  uint64_t textOffset;  // from the start of the texts section
  uint32_t textBytes;
  int32_t termId;
  int32_t occurrences;
  int32_t postingOffset;
  int32_t postingCursor;
  int32_t lastDocument;
  int32_t documentFrequency;
  int32_t contextLength;
  float weight;
  uint32_t flags;
};
static_assert(sizeof(Entry) == 48);

// The term-number table: for each number from 0 to entryCount - 1 the
// position of the entry it finds (int32_t), or -1.
inline constexpr int32_t kNoEntry = -1;

}  // namespace toolchain::lexicon_layout

#endif  // INDEX_BINARY_LEXICON_LAYOUT_H_
