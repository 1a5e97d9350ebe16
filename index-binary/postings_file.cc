/*
 * Reads a postings file, mapped or held in memory, and gives out its terms, blocks and decoded
 * postings. Opening checks the header, the place of the sections and the small tables lookups
 * depend on, but not the contents of the term entries or the postings. Those are checked on first
 * use, a term group and a term's chunk at a time, and atomic flags remember what has passed. A
 * lookup goes from the group table to a term entry and on to a Term that points into the file's
 * bytes; block bounds and decoding start from that Term.
 */
#include "index-binary/postings_file.h"

#include <streamvbyte.h>
#include <streamvbytedelta.h>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "base/fatal_error.h"
#include "index-binary/checked_file.h"
#include "index-model/doc_term_matrix.h"
#include "index-text/byte_checksum.h"

namespace toolchain {

using namespace postings_layout;

namespace {

constexpr char kRewriteHint[] =
    "tarnix --postings-only DIR writes the postings file again from the index's text files";

// The magic is passed with its length, so nothing looks for a terminating null in it.
const CheckedFile::Kind kKind{"postings", std::string_view(kMagic, sizeof(kMagic)), kMajorVersion,
                              kSectionCount, kRewriteHint};

uint32_t checksumOf(std::span<const std::byte> bytes) { return byteChecksum(bytes); }

// The data bytes of the four values a control byte describes.
constexpr std::array<uint8_t, 256> kControlDataBytes = [] {
  // Two bits of the control byte per value, lowest first, hold its length less one: 0x00 stands
  // for 4 data bytes, 0x01 for 5 (the first value takes two) and 0xFF for 16.
  std::array<uint8_t, 256> bytes{};
  for (unsigned key = 0; key < 256; ++key) {
    for (unsigned i = 0; i < 4; ++i)
      bytes[key] += static_cast<uint8_t>(((key >> (2 * i)) & 3u) + 1);
  }
  return bytes;
}();

// The bytes `count` values packed by the stream-VByte codec take at `data`,
// or SIZE_MAX when their control bytes do not fit in `available`.
size_t packedLength(const std::byte* data, uint32_t count, size_t available) {
  // One control byte serves four values, rounded up: 5 values have 2 control bytes, and the fifth
  // value's length is in the low two bits of the second. Only the control bytes are known to fit
  // after this test; the length returned may still exceed `available`, which the caller has to
  // compare.
  const size_t control = (size_t{count} + 3) / 4;
  if (control > available) return SIZE_MAX;
  size_t length = control;
  // Whole control bytes by the table; the last one's values past `count`
  // do not count.
  const size_t whole = count / 4;
  for (size_t c = 0; c < whole; ++c)
    length += kControlDataBytes[std::to_integer<unsigned>(data[c])];
  for (uint32_t i = static_cast<uint32_t>(whole * 4); i < count; ++i) {
    const unsigned key = std::to_integer<unsigned>(data[i / 4]);
    length += ((key >> (2 * (i % 4))) & 3u) + 1;
  }
  return length;
}

}  // namespace

// bytes_ is taken from file_, since the parameter has been moved from by then; file_ therefore has
// to be initialised first.
PostingsFile::PostingsFile(CheckedFile file) : file_(std::move(file)), bytes_(file_.bytes()) {}

// Null means the file could not be mapped, with the reason in errorCode. Bad contents are not
// reported that way: open() hands them to fail.
std::unique_ptr<PostingsFile> PostingsFile::map(const std::string& path, int& errorCode) {
  std::optional<CheckedFile> mapped = CheckedFile::map(path, errorCode);
  if (!mapped.has_value()) return nullptr;
  std::unique_ptr<PostingsFile> file(new PostingsFile(std::move(*mapped)));
  file->open();
  return file;
}

std::unique_ptr<PostingsFile> PostingsFile::fromImage(std::string image, std::string name) {
  std::unique_ptr<PostingsFile> file(
      new PostingsFile(CheckedFile::fromImage(std::move(image), std::move(name))));
  file->open();
  return file;
}

// The checks go on to use the values they have just tested, so they count on this not returning.
void PostingsFile::fail(const std::string& what) const { file_.fail(kKind, what); }

void PostingsFile::checkBuildIdentity(uint64_t expected) const {
  file_.checkBuildIdentity(kKind, expected);
}

// Kinds count from 1 and sections_ from 0. The subspan is within the file only because open() has
// checked the section's bounds before storing it.
std::span<const std::byte> PostingsFile::sectionBytes(SectionKind kind) const {
  const Section& section = sections_[static_cast<uint32_t>(kind) - 1];
  return bytes_.subspan(section.offset, section.bytes);
}

void PostingsFile::open() {
  file_.checkHeader(kKind);
  header_ = readAt<Header>(bytes_, 0);
  bool seen[kSectionCount] = {};
  for (uint32_t s = 0; s < header_.sectionCount; ++s) {
    const Section section = readAt<Section>(bytes_, sizeof(Header) + s * sizeof(Section));
    // The offset is tested first so that the subtraction cannot wrap, and no sum of offset and
    // size is formed that could overflow. Sections of unknown kinds have to pass this too.
    if (section.offset > bytes_.size() || section.bytes > bytes_.size() - section.offset) {
      fail("section " + std::to_string(section.kind) + " lies beyond the end");
    }
    // Sections of kinds this version does not know are left alone.
    if (section.kind == 0 || section.kind > kSectionCount) continue;
    if (seen[section.kind - 1]) fail("section " + std::to_string(section.kind) + " twice");
    seen[section.kind - 1] = true;
    sections_[section.kind - 1] = section;
    const auto kind = static_cast<SectionKind>(section.kind);
    // The term entries and the postings are left out here so that opening does not have to read
    // them through; checkGroup and checkChunk compare their checksums when a term is first used.
    if (kind != SectionKind::kTerms && kind != SectionKind::kPostings &&
        checksumOf(bytes_.subspan(section.offset, section.bytes)) != section.checksum) {
      fail("checksum mismatch in section " + std::to_string(section.kind));
    }
  }
  for (bool present : seen) {
    if (!present) fail("a section is missing");
  }
  const std::span<const std::byte> summary = sectionBytes(SectionKind::kSummary);
  if (summary.size() < sizeof(Summary)) fail("short summary");
  summary_ = readAt<Summary>(summary, 0);
  // Rankers index their tables by row: no more rows than a document index
  // has slots.
  if (summary_.rowCount < 0 || summary_.rowCount > DocTermMatrix::kMatrixRows ||
      summary_.termCount < 0 || summary_.blockPostings != kBlockPostings) {
    fail("bad summary");
  }
  const size_t rows = static_cast<size_t>(summary_.rowCount);
  row_lengths_ = sectionBytes(SectionKind::kRowLengths);
  row_entries_ = sectionBytes(SectionKind::kRowEntries);
  docno_offsets_ = sectionBytes(SectionKind::kDocnoOffsets);
  docno_bytes_ = sectionBytes(SectionKind::kDocnoBytes);
  groups_ = sectionBytes(SectionKind::kTermGroups);
  terms_ = sectionBytes(SectionKind::kTerms);
  postings_ = sectionBytes(SectionKind::kPostings);
  // There is one docno offset more than there are rows, so that row r ends where offset r + 1
  // begins, the last row included.
  if (row_lengths_.size() != rows * sizeof(int64_t) ||
      row_entries_.size() != rows * sizeof(uint32_t) ||
      docno_offsets_.size() != (rows + 1) * sizeof(uint32_t)) {
    fail("row tables do not match the row count");
  }
  // Offsets that never fall and stay within the docno bytes let docno() subtract and build its
  // view without a test of its own. Two equal offsets are an empty docno.
  uint32_t previous = 0;
  for (size_t r = 0; r <= rows; ++r) {
    const uint32_t offset = readAt<uint32_t>(docno_offsets_, r * sizeof(uint32_t));
    if (offset < previous || offset > docno_bytes_.size()) fail("bad docno offsets");
    previous = offset;
  }
  if (terms_.size() != static_cast<uint64_t>(summary_.termCount) * sizeof(TermEntry)) {
    fail("term table does not match the term count");
  }
  if (groups_.size() % sizeof(TermGroup) != 0) fail("bad term groups");
  group_count_ = groups_.size() / sizeof(TermGroup);
  uint64_t entries = 0;
  for (size_t g = 0; g < group_count_; ++g) {
    // Only the last group may be short, so entry i of group g is at g * kTermGroupEntries + i in
    // the term table. checkGroup, findTerm and termAt rely on this to get from a group to its
    // entries and back.
    const TermGroup group = readAt<TermGroup>(groups_, g * sizeof(TermGroup));
    const bool last = g + 1 == group_count_;
    if ((last ? group.entries == 0 || group.entries > kTermGroupEntries
              : group.entries != kTermGroupEntries) ||
        group.firstTermId > group.lastTermId) {
      fail("bad term group " + std::to_string(g));
    }
    // Strictly rising ranges let findTerm search the groups by their last term. Gaps between two
    // groups are allowed.
    if (g > 0 &&
        readAt<TermGroup>(groups_, (g - 1) * sizeof(TermGroup)).lastTermId >= group.firstTermId) {
      fail("term groups out of order");
    }
    entries += group.entries;
  }
  // With the table's size already matched to the term count, this sum keeps the entries of the
  // groups inside the term table.
  if (entries != static_cast<uint64_t>(summary_.termCount)) fail("term groups do not add up");
  // checkChunk subtracts the padding from the section's size, which would wrap for a shorter
  // section.
  if (postings_.size() < kTailPadding) fail("short postings section");
  // make_unique value-initialises the array, so the flags start at 0, not yet checked. There is
  // one per term group and, below, one per term.
  group_checked_ = std::make_unique<std::atomic<uint8_t>[]>(group_count_);
  const size_t terms = static_cast<size_t>(summary_.termCount);
  chunk_checked_ = std::make_unique<std::atomic<uint8_t>[]>(terms);
}

int64_t PostingsFile::rowLength(int32_t row) const {
  if (row < 0 || row >= summary_.rowCount) return 0;
  return readAt<int64_t>(row_lengths_, static_cast<size_t>(row) * sizeof(int64_t));
}

uint32_t PostingsFile::rowEntries(int32_t row) const {
  if (row < 0 || row >= summary_.rowCount) return 0;
  return readAt<uint32_t>(row_entries_, static_cast<size_t>(row) * sizeof(uint32_t));
}

// The view points into the file's bytes and must not outlive this object. A row out of range gives
// an empty view, as an empty docno does.
std::string_view PostingsFile::docno(int32_t row) const {
  if (row < 0 || row >= summary_.rowCount) return {};
  const size_t at = static_cast<size_t>(row) * sizeof(uint32_t);
  const uint32_t begin = readAt<uint32_t>(docno_offsets_, at);
  const uint32_t end = readAt<uint32_t>(docno_offsets_, at + sizeof(uint32_t));
  return std::string_view(reinterpret_cast<const char*>(docno_bytes_.data()) + begin, end - begin);
}

// Checks a term group once, before its entries are used. Threads that arrive together may both do
// the work; they read the same bytes and reach the same result, so no lock is needed. The release
// store at the end pairs with the acquire load here.
void PostingsFile::checkGroup(size_t g) const {
  if (group_checked_[g].load(std::memory_order_acquire) != 0) return;
  const TermGroup group = readAt<TermGroup>(groups_, g * sizeof(TermGroup));
  const std::span<const std::byte> entries =
      terms_.subspan(g * kTermGroupEntries * sizeof(TermEntry), group.entries * sizeof(TermEntry));
  if (checksumOf(entries) != group.checksum) {
    fail("checksum mismatch in term group " + std::to_string(g));
  }
  // Ids must rise strictly, which the binary search in findTerm needs, and stay in the range the
  // group table gives. The first entry has no predecessor, so it may equal firstTermId.
  int32_t previous = group.firstTermId;
  for (uint32_t i = 0; i < group.entries; ++i) {
    const int32_t termId = readAt<TermEntry>(entries, i * sizeof(TermEntry)).termId;
    if ((i > 0 && termId <= previous) || termId < group.firstTermId || termId > group.lastTermId) {
      fail("terms out of order in term group " + std::to_string(g));
    }
    previous = termId;
  }
  group_checked_[g].store(1, std::memory_order_release);
}

// Checks a term's postings as far as possible without decoding them: their place, checksum, count
// and block table. `index` is the entry's position in the whole term table, not in its group. The
// packed data itself is checked by decodeBlock.
void PostingsFile::checkChunk(size_t index, const TermEntry& entry) const {
  if (chunk_checked_[index].load(std::memory_order_acquire) != 0) return;
  const std::string term = "term " + std::to_string(entry.termId);
  // A chunk must end before the tail padding, so there are always readable bytes behind it for a
  // decoder that loads more than it uses.
  if (entry.chunkOffset > postings_.size() - kTailPadding ||
      entry.chunkBytes > postings_.size() - kTailPadding - entry.chunkOffset) {
    fail("the postings of " + term + " lie beyond their section");
  }
  const std::span<const std::byte> chunk = postings_.subspan(entry.chunkOffset, entry.chunkBytes);
  if (checksumOf(chunk) != entry.chunkChecksum) {
    fail("checksum mismatch in the postings of " + term);
  }
  // An empty term is refused because block() reads the first and the last row of what it decodes.
  if (entry.postingCount == 0) fail("no postings for " + term);
  // Rounded up in 64 bits, since the sum could wrap in 32: kBlockPostings postings make one block,
  // one more makes two.
  const uint64_t blocks = (uint64_t{entry.postingCount} + kBlockPostings - 1) / kBlockPostings;
  // A term of one block has no block table; its chunk is packed data from the first byte.
  if (blocks > 1) {
    if (blocks * sizeof(BlockEntry) > chunk.size()) fail("bad block table of " + term);
    // Starting at -1 makes the first block's firstRow at least 0. From then on a block must begin
    // after the previous one's last row, so the row ranges are disjoint and rising.
    int32_t previousRow = -1;
    for (uint32_t b = 0; b < blocks; ++b) {
      const BlockEntry block = readAt<BlockEntry>(chunk, b * sizeof(BlockEntry));
      if (block.dataOffset < blocks * sizeof(BlockEntry) || block.dataOffset > chunk.size() ||
          block.dataBytes > chunk.size() - block.dataOffset || block.firstRow <= previousRow ||
          block.lastRow < block.firstRow || block.lastRow >= summary_.rowCount) {
        fail("bad block " + std::to_string(b) + " of " + term);
      }
      previousRow = block.lastRow;
    }
  }
  chunk_checked_[index].store(1, std::memory_order_release);
}

// Finds a term by two binary searches, over the groups and then within one group, so that only
// that group and that term's chunk need checking. Gives nullopt for an id the file does not hold.
std::optional<PostingsFile::Term> PostingsFile::findTerm(int32_t termId) const {
  // The first group whose last term is not below termId.
  size_t low = 0;
  size_t high = group_count_;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (readAt<TermGroup>(groups_, middle * sizeof(TermGroup)).lastTermId < termId) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == group_count_) return std::nullopt;
  const TermGroup group = readAt<TermGroup>(groups_, low * sizeof(TermGroup));
  // The id lies in a gap between groups: with one group ending at 900 and the next starting at
  // 950, id 920 lands on the second and is not found. Nothing of the term table has been read by
  // then.
  if (termId < group.firstTermId) return std::nullopt;
  // Must come before the search below, which depends on the entries being intact and in order.
  checkGroup(low);
  const size_t base = low * kTermGroupEntries;
  size_t first = 0;
  size_t last = group.entries;
  while (first < last) {
    const size_t middle = first + (last - first) / 2;
    if (readAt<TermEntry>(terms_, (base + middle) * sizeof(TermEntry)).termId < termId) {
      first = middle + 1;
    } else {
      last = middle;
    }
  }
  // Possible for an id within the group's range, because checkGroup holds the entries inside
  // lastTermId but does not require one to reach it.
  if (first == group.entries) return std::nullopt;
  const TermEntry entry = readAt<TermEntry>(terms_, (base + first) * sizeof(TermEntry));
  if (entry.termId != termId) return std::nullopt;
  checkChunk(base + first, entry);
  return termOf(entry);
}

// The Term points into the file's bytes, so it is valid only while this object lives. Both callers
// run checkChunk first, which makes the chunk pointer and the block count usable.
PostingsFile::Term PostingsFile::termOf(const TermEntry& entry) const {
  return Term{
      entry, postings_.data() + entry.chunkOffset,
      static_cast<uint32_t>((uint64_t{entry.postingCount} + kBlockPostings - 1) / kBlockPostings)};
}

// Gives terms by position, in rising order of id. Requires an index below the term count.
PostingsFile::Term PostingsFile::termAt(size_t index) const {
  checkGroup(index / kTermGroupEntries);
  const TermEntry entry = readAt<TermEntry>(terms_, index * sizeof(TermEntry));
  checkChunk(index, entry);
  return termOf(entry);
}

// Gives what decodeBlock needs for one block, without decoding. For a term of one block the row
// bounds are only the widest possible ones; block() works out the real ones.
Block PostingsFile::blockToDecode(const Term& term, uint32_t index) const {
  Block block{};
  // The last block takes what is left: of kBlockPostings + 3 postings, block 1 has 3.
  block.postings = index + 1 < term.blockCount ? kBlockPostings
                                               : term.entry.postingCount - index * kBlockPostings;
  if (term.blockCount > 1) {
    std::memcpy(&block.entry, term.chunk + size_t{index} * sizeof(BlockEntry), sizeof(BlockEntry));
    // Rows are stored as gaps, and a block's first gap counts from the last row of the block
    // before it. Taking that from the table lets a block be decoded without its predecessors.
    block.base = index == 0 ? 0
                            : readAt<BlockEntry>(std::span(term.chunk, term.entry.chunkBytes),
                                                 (index - 1) * sizeof(BlockEntry))
                                  .lastRow;
    return block;
  }
  // The data offset stays zero, as the packed data fills the whole chunk. The bounds take in all
  // rows of the file, so that the range test in decodeBlock holds for valid rows.
  block.entry.dataBytes = term.entry.chunkBytes;
  block.entry.firstRow = 0;
  block.entry.lastRow = summary_.rowCount - 1;
  return block;
}

// Gives a block with its bounds. They come from the block table where the term has one; otherwise
// the block is decoded here on each call, which costs more.
Block PostingsFile::block(const Term& term, uint32_t index) const {
  Block block = blockToDecode(term, index);
  if (term.blockCount > 1) return block;
  // A term of one block: its bounds are those of its postings.
  int32_t rows[kBlockPostings];
  int32_t counts[kBlockPostings];
  float weights[kBlockPostings];
  decodeBlock(term, block, rows, counts, weights);
  // Filled in only after decoding, since decodeBlock tests the rows against the wide bounds set
  // before. The data offset and size are kept, so the block returned can be decoded again.
  BlockEntry& entry = block.entry;
  entry.firstRow = rows[0];
  entry.lastRow = rows[block.postings - 1];
  entry.maxCount = std::numeric_limits<int32_t>::min();
  entry.minCount = std::numeric_limits<int32_t>::max();
  entry.minLength = std::numeric_limits<int64_t>::max();
  // Minus infinity, because numeric_limits<float>::min() is the smallest positive normal value and
  // would hide negative weights.
  entry.maxWeight = -std::numeric_limits<float>::infinity();
  entry.minWeight = std::numeric_limits<float>::infinity();
  for (uint32_t i = 0; i < block.postings; ++i) {
    entry.maxCount = std::max(entry.maxCount, counts[i]);
    entry.minCount = std::min(entry.minCount, counts[i]);
    entry.minLength = std::min(entry.minLength, rowLength(rows[i]));
    entry.maxWeight = std::max(entry.maxWeight, weights[i]);
    entry.minWeight = std::min(entry.minWeight, weights[i]);
  }
  return block;
}

// Combines the bounds of the blocks, so a term with a block table is not decoded, while a term of
// one block is.
PostingsFile::Statistics PostingsFile::statistics(const Term& term) const {
  Statistics statistics;
  for (uint32_t b = 0; b < term.blockCount; ++b) {
    const BlockEntry entry = block(term, b).entry;
    statistics.maxCount = std::max(statistics.maxCount, entry.maxCount);
    statistics.minCount = std::min(statistics.minCount, entry.minCount);
    statistics.minLength = std::min(statistics.minLength, entry.minLength);
  }
  return statistics;
}

// Unpacks row gaps, counts and plain floats, which lie one after another in the block. The three
// arrays must have room for block.postings values. The lengths are worked out first because the
// codec's decoders are not told where their input ends.
void PostingsFile::decodeBlock(const Term& term, const Block& block, int32_t* rows, int32_t* counts,
                               float* weights) const {
  const std::byte* data = term.chunk + block.entry.dataOffset;
  const uint32_t n = block.postings;
  const size_t available = block.entry.dataBytes;
  const size_t rowBytes = packedLength(data, n, available);
  // When the rows alone overrun the block, `available - rowBytes` would wrap, so the counts are
  // not measured.
  const size_t countBytes =
      rowBytes > available ? SIZE_MAX : packedLength(data + rowBytes, n, available - rowBytes);
  // The three parts must fill the block exactly. Five postings whose gaps and counts take one byte
  // each need 2 + 5 bytes for the rows, the same for the counts and 20 for the weights: 34 in all.
  if (rowBytes > available || countBytes > available - rowBytes ||
      available - rowBytes - countBytes != size_t{n} * sizeof(float)) {
    fail("bad packed block of term " + std::to_string(term.entry.termId));
  }
  const auto* packed = reinterpret_cast<const uint8_t*>(data);
  // Adds up the gaps from the base: base 40 with gaps 2 and 3 gives rows 42 and 45.
  streamvbyte_delta_decode(packed, reinterpret_cast<uint32_t*>(rows), n,
                           static_cast<uint32_t>(block.base));
  streamvbyte_decode(packed + rowBytes, reinterpret_cast<uint32_t*>(counts), n);
  std::memcpy(weights, data + rowBytes + countBytes, size_t{n} * sizeof(float));
  // Rows must rise from the block's first row to its last (the additions
  // of a damaged gap could wrap around).
  const bool table = term.blockCount > 1;
  for (uint32_t i = 0; i < n; ++i) {
    // With a block table the first row must be exactly the one the table names. Without one, only
    // the range test below applies to it. A sum that wrapped to a negative row fails that test
    // too.
    const bool risen = i == 0 ? !table || rows[i] == block.entry.firstRow : rows[i] > rows[i - 1];
    if (!risen || rows[i] < block.entry.firstRow || rows[i] > block.entry.lastRow) {
      fail("rows out of order in term " + std::to_string(term.entry.termId));
    }
  }
  // The last row must match as well, because the next block's gaps count from the lastRow in the
  // table.
  if (table && rows[n - 1] != block.entry.lastRow) {
    fail("rows out of order in term " + std::to_string(term.entry.termId));
  }
}

}  // namespace toolchain
