// Fuzzes the postings file reader. The input changes the bytes of a valid
// file of a small model: each group of four input bytes XORs its last byte
// into the file at the offset its first three give (modulo the size); with
// the first input byte odd, every checksum is then made right again (as far
// as the changed structure still lets them be found), so the checks behind
// the checksums are reached too. Opening, looking up every term of the
// table, reading each term's bounds and decoding all its blocks must either
// work or fail with the reader's FatalError; under the sanitizers no read
// may leave the file.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "index-binary/postings_file.h"
#include "index-binary/postings_image.h"
#include "index-binary/postings_layout.h"
#include "index-model/doc_term_matrix.h"

namespace toolchain {

namespace {

using namespace postings_layout;

const std::string& validImage() {
  static const std::string image = [] {
    DocTermMatrix model;
    for (int r = 0; r < 400; ++r) {
      std::string tokens = "1 " + std::to_string(1 + r % 5) + " 0.25 1 0  ";
      if (r % 3 == 0) tokens += "4 2 0.5 1 0  ";
      if (r % 170 == 1) tokens += "9 7 0.125 1 0  ";
      model.row(r * 61 % DocTermMatrix::kMatrixRows).addEntryTokens(tokens, false);
    }
    std::vector<std::string> docnos;
    for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r) docnos.push_back(std::to_string(r));
    return buildPostingsImage(model, 400, docnos, PostingsIdentity());
  }();
  return image;
}

uint32_t crcOf(const std::string& bytes, size_t offset, size_t length) {
  if (offset > bytes.size() || length > bytes.size() - offset) return 0;
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                     reinterpret_cast<const Bytef*>(bytes.data() + offset),
                                     static_cast<uInt>(length)));
}

template <typename T>
bool readRecord(const std::string& bytes, size_t offset, T& value) {
  if (offset > bytes.size() || sizeof(T) > bytes.size() - offset) return false;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return true;
}

template <typename T>
void writeRecord(std::string& bytes, size_t offset, const T& value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Makes the checksums of `image` right for its (changed) content.
void reseal(std::string& image) {
  Header header;
  if (!readRecord(image, 0, header)) return;
  const uint32_t count = std::min<uint32_t>(header.sectionCount, 64);
  Section terms{}, groups{}, postings{};
  for (uint32_t s = 0; s < count; ++s) {
    Section section;
    const size_t at = sizeof(Header) + s * sizeof(Section);
    if (!readRecord(image, at, section)) break;
    if (section.kind == 6) groups = section;
    if (section.kind == 7) terms = section;
    if (section.kind == 8) postings = section;
    if (section.kind == 7 || section.kind == 8) continue;
    section.checksum = crcOf(image, section.offset, section.bytes);
    writeRecord(image, at, section);
  }
  for (uint64_t t = 0; t < terms.bytes / sizeof(TermEntry); ++t) {
    TermEntry entry;
    const size_t at = terms.offset + t * sizeof(TermEntry);
    if (!readRecord(image, at, entry)) break;
    entry.chunkChecksum = crcOf(image, postings.offset + entry.chunkOffset, entry.chunkBytes);
    writeRecord(image, at, entry);
  }
  for (uint64_t g = 0; g < groups.bytes / sizeof(TermGroup); ++g) {
    TermGroup group;
    const size_t at = groups.offset + g * sizeof(TermGroup);
    if (!readRecord(image, at, group)) break;
    group.checksum = crcOf(image, terms.offset + g * kTermGroupEntries * sizeof(TermEntry),
                           size_t{group.entries} * sizeof(TermEntry));
    writeRecord(image, at, group);
  }
  size_t table = size_t{count} * sizeof(Section);
  if (sizeof(Header) + table > image.size()) return;
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(image.data()), offsetof(Header, headerChecksum));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(image.data() + sizeof(Header)),
              static_cast<uInt>(table));
  header.headerChecksum = static_cast<uint32_t>(crc);
  writeRecord(image, 0, header);
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  std::string image = validImage();
  for (size_t i = 1; i + 4 <= size; i += 4) {
    const size_t at =
        (size_t{data[i]} << 16 | size_t{data[i + 1]} << 8 | data[i + 2]) % image.size();
    image[at] = static_cast<char>(image[at] ^ static_cast<char>(data[i + 3]));
  }
  if (size > 0 && (data[0] & 1) != 0) reseal(image);
  try {
    auto file = PostingsFile::fromImage(image, "fuzz");
    int32_t rows[kBlockPostings];
    int32_t counts[kBlockPostings];
    float weights[kBlockPostings];
    for (size_t t = 0; t < static_cast<size_t>(file->summary().termCount); ++t) {
      const PostingsFile::Term term = file->termAt(t);
      file->findTerm(term.entry.termId);
      file->statistics(term);
      for (uint32_t b = 0; b < term.blockCount; ++b) {
        file->decodeBlock(term, file->block(term, b), rows, counts, weights);
      }
    }
    for (int32_t r = -1; r <= file->summary().rowCount; ++r) file->docno(r);
  } catch (const FatalError&) {
  }
  return 0;
}
