/*
 * Collects where documents' bytes lie, writes that as numbered records and reads it back into a
 * map by slot. Files are numbered as they are first added, and documents refer to them by number.
 * The writer puts a file's record before the first document that uses it, and the reader depends
 * on that order to resolve numbers in one pass.
 */
#include "index-store/document_origin_file.h"

#include <algorithm>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/record_file.h"
#include "index-store/document_index.h"

namespace toolchain {

namespace {

constexpr int64_t kFileRecord = 0;
constexpr int64_t kDocumentRecord = 1;
constexpr size_t kNumbers = 5;

}  // namespace

void DocumentOrigins::add(int32_t slot, const std::string& file, uint64_t offset, uint64_t length) {
  // The candidate number is the size before the push, so a new file's number is its index in
  // files_; a known file keeps its old number.
  auto [found, added] = file_numbers_.try_emplace(file, static_cast<uint32_t>(files_.size()));
  if (added) files_.push_back(file);
  documents_.push_back({slot, found->second, offset, length});
}

void DocumentOrigins::write(const std::string& path) const {
  // Sorts a copy, leaving the collected order alone, so that records come out by slot.
  std::vector<Document> documents = documents_;
  std::sort(documents.begin(), documents.end(),
            [](const Document& a, const Document& b) { return a.slot < b.slot; });
  std::string text;
  std::vector<bool> written(files_.size(), false);
  for (const Document& document : documents) {
    // Files appear in slot order, not number order: if the lowest slot uses file 1, record 1 comes
    // before record 0.
    if (!written[document.file]) {
      written[document.file] = true;
      appendRecord(text, {kFileRecord, document.file, 0, 0, 0}, files_[document.file]);
    }
    appendRecord(text,
                 {kDocumentRecord, document.slot, document.file,
                  static_cast<int64_t>(document.offset), static_cast<int64_t>(document.length)},
                 "");
  }
  if (!writeFileAtomically(path, text)) failOnStdout("Error opening file: " + path + "\n", -1);
}

std::unordered_map<int32_t, DocumentOrigin> readDocumentOriginFile(const std::string& path) {
  std::unordered_map<int32_t, DocumentOrigin> origins;
  RecordReader reader(path);
  if (!reader.isOpen()) return origins;
  std::unordered_map<int64_t, std::string> files;
  std::vector<int64_t> numbers;
  std::string_view text;
  bool good = true;
  while (good && reader.next(kNumbers, numbers, text)) {
    if (numbers[0] == kFileRecord) {
      files[numbers[1]] = std::string(text);
      continue;
    }
    // A document naming a file not yet read is malformed, even if that file's record follows
    // later.
    auto file = files.find(numbers[2]);
    good = numbers[0] == kDocumentRecord && numbers[1] >= 0 &&
           numbers[1] < DocumentIndex::kDocumentSlots && file != files.end() && numbers[3] >= 0 &&
           numbers[4] >= 0;
    if (good) {
      origins[static_cast<int32_t>(numbers[1])] = DocumentOrigin{
          file->second, static_cast<uint64_t>(numbers[3]), static_cast<uint64_t>(numbers[4])};
    }
  }
  // One bad record rejects the whole file, so callers do not get a partial map.
  if (reader.malformed() || !good) {
    failOnStderr("Error: bad document origin file '" + path + "'\n", 1);
  }
  return origins;
}

}  // namespace toolchain
