#include "index-binary/postings_image.h"

#include <streamvbyte.h>
#include <streamvbytedelta.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <span>

#include "concurrency/parallel_for.h"
#include "index-binary/postings_layout.h"
#include "index-text/byte_checksum.h"

namespace toolchain {

namespace {

using namespace postings_layout;

uint32_t checksumOf(const std::string& bytes, size_t offset, size_t length) {
  return byteChecksum(std::span<const std::byte>(
      reinterpret_cast<const std::byte*>(bytes.data()) + offset, length));
}

template <typename T>
void append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

template <typename T>
void writeAt(std::string& out, size_t offset, const T& value) {
  std::memcpy(out.data() + offset, &value, sizeof(T));
}

void alignTo8(std::string& out) {
  while (out.size() % 8 != 0) out.push_back('\0');
}

struct Posting {
  int32_t row;
  int32_t count;
  float weight;
};

// Where one term's postings lie in the array of all postings.
struct TermList {
  int32_t termId;
  size_t begin;
  size_t end;
};

// Appends the chunk of one term (the table of its blocks when it has more
// than one, then each block's packed rows, packed counts and weights) and
// fills `entry`.
void appendChunk(std::string& out, std::span<const Posting> postings,
                 const std::vector<int64_t>& lengths, TermEntry& entry) {
  const size_t start = out.size();
  const uint32_t blocks =
      static_cast<uint32_t>((postings.size() + kBlockPostings - 1) / kBlockPostings);
  entry.postingCount = static_cast<uint32_t>(postings.size());
  const size_t table = blocks > 1 ? size_t{blocks} * sizeof(BlockEntry) : 0;
  out.resize(start + table);
  std::vector<uint32_t> values(kBlockPostings);
  std::vector<uint8_t> packed(streamvbyte_max_compressedbytes(kBlockPostings));
  int32_t base = 0;
  for (uint32_t b = 0; b < blocks; ++b) {
    const size_t first = size_t{b} * kBlockPostings;
    const size_t n = std::min<size_t>(kBlockPostings, postings.size() - first);
    BlockEntry block{};
    block.firstRow = postings[first].row;
    block.lastRow = postings[first + n - 1].row;
    block.maxCount = std::numeric_limits<int32_t>::min();
    block.minCount = std::numeric_limits<int32_t>::max();
    block.minLength = std::numeric_limits<int64_t>::max();
    block.maxWeight = -std::numeric_limits<float>::infinity();
    block.minWeight = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < n; ++i) {
      const Posting& posting = postings[first + i];
      block.maxCount = std::max(block.maxCount, posting.count);
      block.minCount = std::min(block.minCount, posting.count);
      block.minLength = std::min(block.minLength, lengths[static_cast<size_t>(posting.row)]);
      block.maxWeight = std::max(block.maxWeight, posting.weight);
      block.minWeight = std::min(block.minWeight, posting.weight);
    }
    block.dataOffset = static_cast<uint32_t>(out.size() - start);
    for (size_t i = 0; i < n; ++i) values[i] = static_cast<uint32_t>(postings[first + i].row);
    size_t bytes = streamvbyte_delta_encode(values.data(), static_cast<uint32_t>(n), packed.data(),
                                            static_cast<uint32_t>(base));
    out.append(reinterpret_cast<const char*>(packed.data()), bytes);
    for (size_t i = 0; i < n; ++i) values[i] = static_cast<uint32_t>(postings[first + i].count);
    bytes = streamvbyte_encode(values.data(), static_cast<uint32_t>(n), packed.data());
    out.append(reinterpret_cast<const char*>(packed.data()), bytes);
    for (size_t i = 0; i < n; ++i) append(out, postings[first + i].weight);
    block.dataBytes = static_cast<uint32_t>(out.size() - start - block.dataOffset);
    if (blocks > 1) writeAt(out, start + size_t{b} * sizeof(BlockEntry), block);
    base = block.lastRow;
  }
  entry.chunkBytes = static_cast<uint32_t>(out.size() - start);
  entry.chunkChecksum = checksumOf(out, start, entry.chunkBytes);
}

// The most runs of rows the rows are walked in at the same time: in the
// gather each holds a place per term.
constexpr int kMaxGatherRuns = 8;

// The first row of run `run` of `of` runs over `rows` rows.
int32_t runBegin(int32_t rows, size_t run, size_t of) {
  return static_cast<int32_t>(static_cast<int64_t>(rows) * static_cast<int64_t>(run) /
                              static_cast<int64_t>(of));
}

// The first walk over the rows, in `runs` runs of rows at a time, one per
// thread: each row's length (its summed counts) and entry count, the
// summary's totals, and the least and greatest term number met. What the
// runs add up is added in row order afterwards, so the sums are the same for
// any number of runs.
void measureRows(const DocTermMatrix& model, size_t runs, Summary& summary,
                 std::vector<int64_t>& lengths, std::vector<uint32_t>& entries, int32_t& lowId,
                 int32_t& highId) {
  const int32_t rows = summary.rowCount;
  struct RunMeasures {
    int32_t lowId = std::numeric_limits<int32_t>::max();
    int32_t highId = std::numeric_limits<int32_t>::min();
    int64_t postings = 0;
  };
  std::vector<RunMeasures> measures(runs);
  std::vector<uint8_t> nonEmpty(static_cast<size_t>(rows), 0);
  parallelFor(static_cast<int>(runs), runs, [&](size_t run) {
    RunMeasures& measure = measures[run];
    for (int32_t r = runBegin(rows, run, runs); r < runBegin(rows, run + 1, runs); ++r) {
      const SparseVector& row = model.row(r);
      if (row.empty()) continue;
      int64_t length = 0;
      row.visitEntries([&](const VectorEntry& entry) {
        length += entry.count;
        measure.lowId = std::min(measure.lowId, entry.termId);
        measure.highId = std::max(measure.highId, entry.termId);
        ++measure.postings;
      });
      lengths[static_cast<size_t>(r)] = length;
      entries[static_cast<size_t>(r)] = static_cast<uint32_t>(row.size());
      nonEmpty[static_cast<size_t>(r)] = 1;
    }
  });
  lowId = std::numeric_limits<int32_t>::max();
  highId = std::numeric_limits<int32_t>::min();
  for (const RunMeasures& measure : measures) {
    lowId = std::min(lowId, measure.lowId);
    highId = std::max(highId, measure.highId);
    summary.postingCount += measure.postings;
  }
  for (int32_t r = 0; r < rows; ++r) {
    if (nonEmpty[static_cast<size_t>(r)] == 0) continue;
    summary.lengthSum += static_cast<double>(lengths[static_cast<size_t>(r)]);
    ++summary.nonEmptyRows;
  }
}

// Every term's postings in one array `all`, term after term in ascending
// term order. Counts each term's postings, then puts every posting at its
// place; with `owned` each row is emptied once its postings are in place.
// With dense term numbers the rows are counted and gathered in `runs` runs
// of rows, one per thread: each run's postings of a term come after those of
// the runs before it, so every list is in row order for any number of runs.
// Returns where each term's list lies in `all`.
std::vector<TermList> sortPostingsByTerm(const DocTermMatrix& model, DocTermMatrix* owned,
                                         int32_t rows, size_t runs, size_t postingTotal,
                                         int32_t lowId, int32_t highId, std::vector<Posting>& all) {
  // A term's slot: its number's offset from the least number when the
  // numbers are dense (as the vocabulary gives them), else its rank among
  // the distinct numbers.
  const bool dense = postingTotal > 0 && static_cast<int64_t>(highId) - lowId <
                                             4 * static_cast<int64_t>(postingTotal) + 4096;
  std::map<int32_t, size_t> sparseSlots;
  auto slotOf = [&](int32_t termId) {
    return dense ? static_cast<size_t>(static_cast<int64_t>(termId) - lowId)
                 : sparseSlots.at(termId);
  };
  if (!dense) {
    for (int32_t r = 0; r < rows; ++r) {
      model.row(r).visitEntries([&](const VectorEntry& entry) { sparseSlots[entry.termId] = 0; });
    }
    size_t slot = 0;
    for (auto& [termId, value] : sparseSlots) value = slot++;
  }
  const size_t slots = postingTotal == 0
                           ? 0
                           : (dense ? static_cast<size_t>(static_cast<int64_t>(highId) - lowId + 1)
                                    : sparseSlots.size());
  const size_t ranges = dense ? runs : 1;
  auto rangeBegin = [&](size_t range) { return runBegin(rows, range, ranges); };
  // Each run's postings per slot, then each run's first place per slot.
  std::vector<std::vector<size_t>> runCursor(ranges, std::vector<size_t>(slots, 0));
  parallelFor(static_cast<int>(ranges), ranges, [&](size_t range) {
    std::vector<size_t>& counts = runCursor[range];
    for (int32_t r = rangeBegin(range); r < rangeBegin(range + 1); ++r) {
      model.row(r).visitEntries([&](const VectorEntry& entry) { ++counts[slotOf(entry.termId)]; });
    }
  });
  std::vector<size_t> starts(slots + 1, 0);
  for (size_t slot = 0; slot < slots; ++slot) {
    size_t total = 0;
    for (size_t range = 0; range < ranges; ++range) total += runCursor[range][slot];
    starts[slot + 1] = total;
  }
  std::vector<TermList> lists;
  for (size_t slot = 0; slot < slots; ++slot) {
    const size_t count = starts[slot + 1];
    starts[slot + 1] = starts[slot] + count;
    if (count == 0) continue;
    const int32_t termId = dense ? static_cast<int32_t>(static_cast<int64_t>(lowId) + slot) : 0;
    lists.push_back(TermList{termId, starts[slot], starts[slot + 1]});
  }
  if (!dense) {
    for (const auto& [termId, slot] : sparseSlots) lists[slot].termId = termId;
  }
  for (size_t slot = 0; slot < slots; ++slot) {
    size_t place = starts[slot];
    for (size_t range = 0; range < ranges; ++range) {
      const size_t count = runCursor[range][slot];
      runCursor[range][slot] = place;
      place += count;
    }
  }
  all.assign(postingTotal, Posting{});
  parallelFor(static_cast<int>(ranges), ranges, [&](size_t range) {
    std::vector<size_t>& cursor = runCursor[range];
    for (int32_t r = rangeBegin(range); r < rangeBegin(range + 1); ++r) {
      model.row(r).visitEntries([&](const VectorEntry& entry) {
        all[cursor[slotOf(entry.termId)]++] = Posting{r, entry.count, entry.weight};
      });
      if (owned != nullptr) owned->row(r).clear();
    }
  });
  return lists;
}

// The terms' chunks, made a piece of terms at a time on `jobs` threads into
// `pieces`, with each term's entry in `terms`; the entries' offsets are
// those in the postings section, which is the pieces one after the other,
// then the tail padding. Returns the section's size.
size_t makeChunks(const std::vector<TermList>& lists, const std::vector<Posting>& all,
                  const std::vector<int64_t>& lengths, int jobs, std::vector<std::string>& pieces,
                  std::vector<TermEntry>& terms) {
  constexpr size_t kTermsPerPiece = 1024;
  const size_t pieceCount = (lists.size() + kTermsPerPiece - 1) / kTermsPerPiece;
  pieces.assign(pieceCount, std::string());
  terms.assign(lists.size(), TermEntry{});
  parallelFor(jobs, pieceCount, [&](size_t piece) {
    const size_t last = std::min(lists.size(), (piece + 1) * kTermsPerPiece);
    for (size_t t = piece * kTermsPerPiece; t < last; ++t) {
      TermEntry& entry = terms[t];
      entry = TermEntry{};
      entry.termId = lists[t].termId;
      entry.chunkOffset = pieces[piece].size();
      appendChunk(
          pieces[piece],
          std::span<const Posting>(all.data() + lists[t].begin, lists[t].end - lists[t].begin),
          lengths, entry);
    }
  });
  size_t postingsBytes = 0;
  for (size_t piece = 0; piece < pieceCount; ++piece) {
    const size_t last = std::min(lists.size(), (piece + 1) * kTermsPerPiece);
    for (size_t t = piece * kTermsPerPiece; t < last; ++t) terms[t].chunkOffset += postingsBytes;
    postingsBytes += pieces[piece].size();
  }
  return postingsBytes + kTailPadding;
}

// The term entries in groups of kTermGroupEntries into `termBytes`, each
// group's range and checksum into `groupBytes`.
void appendTermGroups(const std::vector<TermEntry>& terms, std::string& termBytes,
                      std::string& groupBytes) {
  for (size_t first = 0; first < terms.size(); first += kTermGroupEntries) {
    const size_t n = std::min<size_t>(kTermGroupEntries, terms.size() - first);
    const size_t start = termBytes.size();
    for (size_t i = 0; i < n; ++i) append(termBytes, terms[first + i]);
    TermGroup group{terms[first].termId, terms[first + n - 1].termId, static_cast<uint32_t>(n),
                    checksumOf(termBytes, start, termBytes.size() - start)};
    append(groupBytes, group);
  }
}

// Each row's docno offset into `docnoOffsets` (one more at the end) and the
// docnos one after the other into `docnoBytes`.
void appendDocnos(const std::vector<std::string>& docnos, const std::vector<uint32_t>& entries,
                  std::string& docnoOffsets, std::string& docnoBytes) {
  const auto rows = static_cast<int32_t>(entries.size());
  for (int32_t r = 0; r < rows; ++r) {
    append(docnoOffsets, static_cast<uint32_t>(docnoBytes.size()));
    // Only rows with entries are ever ranked; the others keep no docno.
    if (static_cast<size_t>(r) < docnos.size() && entries[static_cast<size_t>(r)] > 0) {
      docnoBytes += docnos[static_cast<size_t>(r)];
    }
  }
  append(docnoOffsets, static_cast<uint32_t>(docnoBytes.size()));
}

// The file: header, section table, the sections `contents` in section
// order, each aligned to 8 bytes, then the postings section made of
// `pieces` (emptied as they are copied) and the tail padding.
std::string assembleImage(const std::string* const (&contents)[kSectionCount - 1],
                          std::vector<std::string>& pieces, size_t postingsBytes,
                          const PostingsIdentity& identity) {
  static_assert(static_cast<uint32_t>(SectionKind::kPostings) == kSectionCount);
  auto aligned = [](size_t size) { return (size + 7) / 8 * 8; };
  size_t imageBytes = aligned(sizeof(Header) + kSectionCount * sizeof(Section));
  for (const std::string* content : contents) imageBytes += aligned(content->size());
  imageBytes += aligned(postingsBytes);
  std::string out(sizeof(Header) + kSectionCount * sizeof(Section), '\0');
  out.reserve(imageBytes);
  alignTo8(out);
  Section sections[kSectionCount];
  for (uint32_t s = 0; s + 1 < kSectionCount; ++s) {
    const std::string& content = *contents[s];
    const bool checkedInParts = static_cast<SectionKind>(s + 1) == SectionKind::kTerms;
    sections[s] = Section{s + 1, checkedInParts ? 0u : checksumOf(content, 0, content.size()),
                          out.size(), content.size()};
    out += content;
    alignTo8(out);
  }
  sections[kSectionCount - 1] = Section{kSectionCount, 0u, out.size(), postingsBytes};
  for (std::string& piece : pieces) {
    out += piece;
    std::string().swap(piece);
  }
  out.append(kTailPadding, '\0');
  alignTo8(out);
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof(kMagic));
  header.major = kMajorVersion;
  header.minor = kMinorVersion;
  header.byteOrder = kByteOrderMark;
  header.fileBytes = out.size();
  header.buildIdentity = identity.buildIdentity;
  header.modelBytes = identity.modelBytes;
  header.modelSample = identity.modelSample;
  header.sectionCount = kSectionCount;
  writeAt(out, 0, header);
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    writeAt(out, sizeof(Header) + s * sizeof(Section), sections[s]);
  }
  header.headerChecksum = headerChecksum(
      std::span<const std::byte>(reinterpret_cast<const std::byte*>(out.data()), out.size()),
      offsetof(Header, headerChecksum), sizeof(Header), kSectionCount * sizeof(Section));
  writeAt(out, 0, header);
  return out;
}

// The image of `model`; with `owned` (the same matrix) each row is emptied
// once its postings are in place.
std::string buildImage(const DocTermMatrix& model, DocTermMatrix* owned, int64_t modelLines,
                       const std::vector<std::string>& docnos, const PostingsIdentity& identity,
                       int jobs) {
  const int32_t rows = DocTermMatrix::kMatrixRows;
  Summary summary{};
  summary.modelLines = modelLines;
  summary.rowCount = rows;
  summary.blockPostings = kBlockPostings;
  std::vector<int64_t> lengths(static_cast<size_t>(rows), 0);
  std::vector<uint32_t> entries(static_cast<size_t>(rows), 0);
  int32_t lowId = 0;
  int32_t highId = 0;
  const size_t runs = static_cast<size_t>(std::clamp(jobs, 1, kMaxGatherRuns));
  measureRows(model, runs, summary, lengths, entries, lowId, highId);
  std::vector<Posting> all;
  const std::vector<TermList> lists = sortPostingsByTerm(
      model, owned, rows, runs, static_cast<size_t>(summary.postingCount), lowId, highId, all);
  summary.termCount = static_cast<int64_t>(lists.size());

  std::vector<std::string> pieces;
  std::vector<TermEntry> terms;
  const size_t postingsBytes = makeChunks(lists, all, lengths, jobs, pieces, terms);
  std::vector<Posting>().swap(all);

  std::string termBytes;
  std::string groupBytes;
  appendTermGroups(terms, termBytes, groupBytes);
  std::string docnoOffsets;
  std::string docnoBytes;
  appendDocnos(docnos, entries, docnoOffsets, docnoBytes);
  std::string summaryBytes;
  append(summaryBytes, summary);
  std::string lengthBytes(reinterpret_cast<const char*>(lengths.data()),
                          lengths.size() * sizeof(int64_t));
  std::string entryBytes(reinterpret_cast<const char*>(entries.data()),
                         entries.size() * sizeof(uint32_t));
  const std::string* const contents[kSectionCount - 1] = {&summaryBytes, &lengthBytes, &entryBytes,
                                                          &docnoOffsets, &docnoBytes,  &groupBytes,
                                                          &termBytes};
  return assembleImage(contents, pieces, postingsBytes, identity);
}

}  // namespace

std::string buildPostingsImage(const DocTermMatrix& model, int64_t modelLines,
                               const std::vector<std::string>& docnos,
                               const PostingsIdentity& identity, int jobs) {
  return buildImage(model, nullptr, modelLines, docnos, identity, jobs);
}

std::string buildPostingsImage(DocTermMatrix&& model, int64_t modelLines,
                               const std::vector<std::string>& docnos,
                               const PostingsIdentity& identity, int jobs) {
  return buildImage(model, &model, modelLines, docnos, identity, jobs);
}

}  // namespace toolchain
