/*
 * Collects where documents lie, then writes them in slot order, with each file's path record just
 * before the first document that refers to it.
 */
#include "index-text/document_origin_file.h"

#include <algorithm>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/record_file.h"

namespace toolchain {

void DocumentOrigins::add(int32_t slot, const std::string& file, uint64_t offset, uint64_t length) {
  // The number offered is the next index of files_, so files_[n] is the path numbered n. For a
  // known path try_emplace keeps the old number and added is false.
  auto [found, added] = file_numbers_.try_emplace(file, static_cast<uint32_t>(files_.size()));
  if (added) files_.push_back(file);
  documents_.push_back({slot, found->second, offset, length});
}

std::string DocumentOrigins::write(const std::string& path) const {
  std::vector<Document> documents = documents_;
  std::sort(documents.begin(), documents.end(),
            [](const Document& a, const Document& b) { return a.slot < b.slot; });
  std::string text;
  std::vector<bool> written(files_.size(), false);
  for (const Document& document : documents) {
    // Slots set the order, not file numbers: if slot 0 lies in file 1, the record of file 1 comes
    // first.
    if (!written[document.file]) {
      written[document.file] = true;
      appendRecord(text, {kOriginFileRecord, document.file, 0, 0, 0}, files_[document.file]);
    }
    appendRecord(text,
                 {kOriginDocumentRecord, document.slot, document.file,
                  static_cast<int64_t>(document.offset), static_cast<int64_t>(document.length)},
                 "");
  }
  int errorCode = 0;
  if (!writeFileAtomically(path, text, &errorCode)) {
    failWith({.kind = ErrorKind::kOutputFileFailed,
              .path = path,
              .errorNumber = errorCode,
              .detail = failureDetail("cannot write", path, errorCode)});
  }
  return text;
}

}  // namespace toolchain
