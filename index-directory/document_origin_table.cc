/*
 * Turns the records of an origin file into an array sorted by slot and answers lookups in it by
 * binary search. Both entry points only set up a RecordReader, on a path or on bytes in memory,
 * and share one loop, so they judge the same records by the same checks. The loop appends paths
 * and documents in file order and sorts and thins the documents once all are read; lookups depend
 * on that final order.
 */
#include "index-directory/document_origin_table.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/fatal_error.h"
#include "index-model/document_index.h"

namespace toolchain {

namespace {

constexpr size_t kNumbers = 5;

}  // namespace

DocumentOriginTable DocumentOriginTable::read(const std::string& path) {
  RecordReader reader(path);
  if (!reader.isOpen()) return DocumentOriginTable();
  return fromRecords(path, reader);
}

DocumentOriginTable DocumentOriginTable::parse(const std::string& path, std::string bytes) {
  RecordReader reader = RecordReader::ofBytes(std::move(bytes));
  return fromRecords(path, reader);
}

DocumentOriginTable DocumentOriginTable::fromRecords(const std::string& path,
                                                     RecordReader& reader) {
  DocumentOriginTable table;
  // Each path adds its end, which is also the start of the next path: after "x" and "abc" the
  // entries are 0, 1, 4, and path 1 is the 3 bytes from 1.
  table.file_starts_.push_back(0);
  // A file record gives its number the path that follows; a document record
  // names the path its file number has at that point.
  std::unordered_map<int64_t, uint32_t> files;
  std::vector<int64_t> numbers;
  std::string_view text;
  bool good = true;
  while (good && reader.next(kNumbers, numbers, text)) {
    if (numbers[0] == kOriginFileRecord) {
      table.file_bytes_ += text;
      // Taken before the new end is pushed, so the first path gets index 1 - 1 = 0. Stored
      // documents hold this index, not the file number, so giving the number a new path leaves
      // them unchanged.
      files[numbers[1]] = static_cast<uint32_t>(table.file_starts_.size() - 1);
      table.file_starts_.push_back(table.file_bytes_.size());
      continue;
    }
    auto file = files.find(numbers[2]);
    // The ranges are checked on the 64-bit values, before the narrowing casts below.
    good = numbers[0] == kOriginDocumentRecord && numbers[1] >= 0 &&
           numbers[1] < DocumentIndex::kDocumentSlots && file != files.end() && numbers[3] >= 0 &&
           numbers[4] >= 0;
    if (good) {
      table.documents_.push_back(Document{static_cast<int32_t>(numbers[1]), file->second,
                                          static_cast<uint64_t>(numbers[3]),
                                          static_cast<uint64_t>(numbers[4])});
    }
  }
  if (reader.malformed() || !good) {
    failWith({.kind = ErrorKind::kBadDocumentOriginFile, .path = path});
  }
  // By slot; of the records of one slot the last one read counts.
  std::vector<Document>& documents = table.documents_;
  // Must be stable: records of one slot stay in file order, so the last of a run is the latest.
  std::stable_sort(documents.begin(), documents.end(),
                   [](const Document& a, const Document& b) { return a.slot < b.slot; });
  size_t kept = 0;
  for (size_t i = 0; i < documents.size(); ++i) {
    // Slots 2, 5, 5 keep entries 0 and 2. `kept` never passes `i`, so the copy in place loses no
    // entry still to be looked at.
    if (i + 1 < documents.size() && documents[i + 1].slot == documents[i].slot) continue;
    documents[kept++] = documents[i];
  }
  documents.resize(kept);
  return table;
}

DocumentOrigin DocumentOriginTable::originOf(const Document& document) const {
  const size_t start = file_starts_[document.file];
  return DocumentOrigin{file_bytes_.substr(start, file_starts_[document.file + 1] - start),
                        document.offset, document.length};
}

std::optional<DocumentOrigin> DocumentOriginTable::find(int32_t slot) const {
  auto found =
      std::lower_bound(documents_.begin(), documents_.end(), slot,
                       [](const Document& document, int32_t s) { return document.slot < s; });
  if (found == documents_.end() || found->slot != slot) return std::nullopt;
  return originOf(*found);
}

}  // namespace toolchain
