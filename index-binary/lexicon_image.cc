#include "index-binary/lexicon_image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "index-binary/lexicon_layout.h"
#include "index-model/vocabulary_file.h"
#include "index-text/byte_checksum.h"
#include "index-text/weight_format.h"

namespace toolchain {

using namespace lexicon_layout;

namespace {

template <typename T>
void append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

std::span<const std::byte> bytesOf(const std::string& text, size_t offset, size_t length) {
  return {reinterpret_cast<const std::byte*>(text.data()) + offset, length};
}

// The lexicon file of `vocabulary`; with `asRead`, of what its vocabulary
// file reads back as (see buildLexiconImageAsRead), which requires a
// numbered vocabulary without a record of the empty text.
template <bool asRead>
std::string imageOf(const TermTrie& vocabulary, const LexiconSource& source) {
  const std::vector<const TermRecord*> records = vocabulary.recordsInPreorder();
  if (records.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error("vocabulary too large for a lexicon file");
  }
  const auto count = static_cast<uint32_t>(records.size());
  std::string entries;
  std::string texts;
  entries.reserve(records.size() * sizeof(Entry));
  for (uint32_t i = 0; i < count; ++i) {
    const TermRecord& record = *records[i];
    Entry entry{};
    entry.textOffset = texts.size();
    entry.termId = record.termId;
    entry.occurrences = record.occurrences;
    entry.postingOffset = record.postingOffset;
    entry.documentFrequency = record.documentFrequency;
    entry.contextLength = record.contextLength;
    entry.flags = (record.uncounted ? kUncounted : 0u) | (record.selected ? kSelected : 0u);
    if constexpr (asRead) {
      // A record read from a vocabulary line: the text in its file form,
      // the weight as its digits parse, the fields the line does not hold
      // as a new record has them.
      VocabularyFile::appendFileForm(texts, record.text);
      entry.postingCursor = 0;
      entry.lastDocument = 0;
      entry.weight = weightAsRead(record.weight);
    } else {
      texts += record.text;
      entry.postingCursor = TermRecord::postingCursor;
      entry.lastDocument = record.lastDocument;
      entry.weight = record.weight;
    }
    entry.textBytes = static_cast<uint32_t>(texts.size() - entry.textOffset);
    append(entries, entry);
  }
  // A vocabulary numbered in preorder finds number i at position i; the
  // positions of the records are looked up only for one numbered otherwise.
  std::unordered_map<const TermRecord*, int32_t> position;
  auto positionOf = [&](const TermRecord* record) {
    if (position.empty()) {
      position.reserve(records.size());
      for (uint32_t i = 0; i < count; ++i) position.emplace(records[i], static_cast<int32_t>(i));
    }
    return position.at(record);
  };
  std::string numbers;
  numbers.reserve(records.size() * sizeof(int32_t));
  for (uint32_t id = 0; id < count; ++id) {
    const TermRecord* record = vocabulary.recordById(static_cast<int32_t>(id));
    int32_t at = kNoEntry;
    if (record != nullptr)
      at = records[id] == record ? static_cast<int32_t>(id) : positionOf(record);
    append(numbers, at);
  }
  std::string groups;
  for (uint32_t first = 0; first < count; first += kGroupEntries) {
    const uint32_t end = std::min(count, first + kGroupEntries);
    Entry firstEntry;
    Entry lastEntry;
    std::memcpy(&firstEntry, entries.data() + size_t{first} * sizeof(Entry), sizeof(Entry));
    std::memcpy(&lastEntry, entries.data() + size_t{end - 1} * sizeof(Entry), sizeof(Entry));
    Group group{};
    group.entriesChecksum = byteChecksum(
        bytesOf(entries, size_t{first} * sizeof(Entry), size_t{end - first} * sizeof(Entry)));
    group.termNumbersChecksum = byteChecksum(
        bytesOf(numbers, size_t{first} * sizeof(int32_t), size_t{end - first} * sizeof(int32_t)));
    group.textsChecksum =
        byteChecksum(bytesOf(texts, firstEntry.textOffset,
                             lastEntry.textOffset + lastEntry.textBytes - firstEntry.textOffset));
    append(groups, group);
  }

  const std::string* contents[kSectionCount] = {&groups, &entries, &numbers, &texts};
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof(kMagic));
  header.major = kMajorVersion;
  header.minor = kMinorVersion;
  header.byteOrder = kByteOrderMark;
  header.vocabularyBytes = source.vocabulary.bytes;
  header.buildIdentity = source.buildIdentity;
  // A CRC-32: it fits the field.
  header.vocabularySample = static_cast<uint32_t>(source.vocabulary.sample);
  header.entryCount = count;
  header.skippedLines = static_cast<uint32_t>(
      std::min<int64_t>(source.skippedLines, std::numeric_limits<uint32_t>::max()));
  header.sectionCount = kSectionCount;
  uint64_t offset = sizeof(Header) + kSectionCount * sizeof(Section);
  Section sections[kSectionCount];
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    const std::string& content = *contents[s];
    const bool checkedInGroups = s != 0;
    sections[s] =
        Section{s + 1, checkedInGroups ? 0u : byteChecksum(bytesOf(content, 0, content.size())),
                offset, content.size()};
    offset += content.size();
  }
  header.fileBytes = offset;
  std::string out;
  out.reserve(offset);
  append(out, header);
  for (const Section& section : sections) append(out, section);
  header.headerChecksum =
      headerChecksum(bytesOf(out, 0, out.size()), offsetof(Header, headerChecksum), sizeof(Header),
                     kSectionCount * sizeof(Section));
  std::memcpy(out.data(), &header, sizeof(Header));
  for (const std::string* content : contents) out += *content;
  return out;
}

}  // namespace

std::string buildLexiconImage(const TermTrie& vocabulary, const LexiconSource& source) {
  return imageOf<false>(vocabulary, source);
}

std::string buildLexiconImageAsRead(const TermTrie& vocabulary, const LexiconSource& source) {
  // Numbered, the vocabulary and what its file reads back as have the same
  // keys in the same preorder and the same numbers (the file's lines are
  // the records in number order, and ' ' and '/', the tab, the line ends and
  // '#', are bytes of one key); only a record of the empty text, which the
  // file leaves out, moves them.
  if (!vocabulary.numbered() || vocabulary.findTerm("") != nullptr) {
    return imageOf<false>(VocabularyFile::asRead(vocabulary), source);
  }
  return imageOf<true>(vocabulary, source);
}

void stampVocabularySample(std::string& image, const FileSample& vocabulary) {
  constexpr size_t kHeadBytes = sizeof(Header) + kSectionCount * sizeof(Section);
  if (image.size() < kHeadBytes) throw std::invalid_argument("not a lexicon image");
  Header header;
  std::memcpy(&header, image.data(), sizeof(Header));
  header.vocabularyBytes = vocabulary.bytes;
  header.vocabularySample = static_cast<uint32_t>(vocabulary.sample);
  std::memcpy(image.data(), &header, sizeof(Header));
  header.headerChecksum =
      headerChecksum(bytesOf(image, 0, kHeadBytes), offsetof(Header, headerChecksum),
                     sizeof(Header), kSectionCount * sizeof(Section));
  std::memcpy(image.data(), &header, sizeof(Header));
}

}  // namespace toolchain
