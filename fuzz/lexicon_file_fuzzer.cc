// Fuzzes the lexicon file reader. The input changes the bytes of a valid
// file of a small vocabulary: each group of four input bytes XORs its last
// byte into the file at the offset its first three give (modulo the size);
// with the first input byte odd, every checksum is then made right again (as
// far as the changed structure still lets them be found), so the checks
// behind the checksums are reached too. Opening, finding keys whole and
// piece by piece, and finding every term number must either work or fail
// with the reader's FatalError; under the sanitizers no read may leave the
// file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "index-binary/lexicon_file.h"
#include "index-binary/lexicon_image.h"
#include "index-binary/lexicon_layout.h"
#include "index-model/term_trie.h"
#include "index-text/byte_checksum.h"

namespace toolchain {

namespace {

using namespace lexicon_layout;

const std::vector<std::string>& keys() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> list = {"a", "ab", "abc", "a b", "b", "X", "wing", "wing tip"};
    for (int i = 0; i < 600; ++i) list.push_back("t" + std::to_string(i * 37 % 600));
    return list;
  }();
  return words;
}

const std::string& validImage() {
  static const std::string image = [] {
    TermTrie vocabulary;
    int32_t id = 0;
    for (const std::string& key : keys()) {
      TermRecord& record = vocabulary.recordFor(key);
      record.termId = id++;
      record.documentFrequency = id % 7;
    }
    vocabulary.indexGivenNumbers();
    return buildLexiconImage(vocabulary, LexiconSource());
  }();
  return image;
}

uint32_t crcOf(const std::string& bytes, size_t offset, size_t length) {
  if (offset > bytes.size() || length > bytes.size() - offset) return 0;
  return byteChecksum(std::span<const std::byte>(
      reinterpret_cast<const std::byte*>(bytes.data()) + offset, length));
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
  Section sections[kSectionCount]{};
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    if (!readRecord(image, sizeof(Header) + s * sizeof(Section), sections[s])) return;
  }
  const Section& groups = sections[0];
  const Section& entries = sections[1];
  const Section& numbers = sections[2];
  const Section& texts = sections[3];
  for (uint64_t g = 0; g < groups.bytes / sizeof(Group); ++g) {
    const size_t first = g * kGroupEntries;
    if (first >= header.entryCount) break;
    const size_t count = std::min<size_t>(kGroupEntries, header.entryCount - first);
    Entry firstEntry;
    Entry lastEntry;
    if (!readRecord(image, entries.offset + first * sizeof(Entry), firstEntry) ||
        !readRecord(image, entries.offset + (first + count - 1) * sizeof(Entry), lastEntry)) {
      break;
    }
    Group group{};
    group.entriesChecksum =
        crcOf(image, entries.offset + first * sizeof(Entry), count * sizeof(Entry));
    group.termNumbersChecksum =
        crcOf(image, numbers.offset + first * sizeof(int32_t), count * sizeof(int32_t));
    group.textsChecksum = crcOf(image, texts.offset + firstEntry.textOffset,
                                lastEntry.textOffset + lastEntry.textBytes - firstEntry.textOffset);
    if (groups.offset + (g + 1) * sizeof(Group) > image.size()) break;
    writeRecord(image, groups.offset + g * sizeof(Group), group);
  }
  Section table = groups;
  table.checksum = crcOf(image, groups.offset, groups.bytes);
  writeRecord(image, sizeof(Header), table);
  const size_t tableBytes = size_t{std::min<uint32_t>(header.sectionCount, 64)} * sizeof(Section);
  if (sizeof(Header) + tableBytes > image.size()) return;
  header.headerChecksum = headerChecksum(
      std::span<const std::byte>(reinterpret_cast<const std::byte*>(image.data()), image.size()),
      offsetof(Header, headerChecksum), sizeof(Header), tableBytes);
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
    auto file = LexiconFile::fromImage(image, "fuzz");
    for (const std::string& key : keys()) {
      const uint32_t found = file->find(key);
      if (found != LexiconFile::kNone) file->record(found);
      LexiconFile::Range range = file->narrow(file->all(), key.substr(0, 1));
      range = file->narrow(range, key.substr(1));
      file->exact(range);
    }
    for (int32_t id = -1; id <= static_cast<int32_t>(file->entryCount()); ++id) {
      const uint32_t entry = file->entryOfNumber(id);
      if (entry != LexiconFile::kNone) file->record(entry);
    }
  } catch (const FatalError&) {
  }
  return 0;
}
