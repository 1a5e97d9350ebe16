// DocumentOriginTable is the origin file of one document index
// (document_origin_file.h) read for lookups by slot: every document's file,
// offset and length, the files' paths kept once each in one buffer, so that
// reading a large origin file costs no allocation per document.
#ifndef INDEX_DIRECTORY_DOCUMENT_ORIGIN_TABLE_H_
#define INDEX_DIRECTORY_DOCUMENT_ORIGIN_TABLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/record_file.h"
#include "index-text/document_origin_file.h"

namespace toolchain {

class DocumentOriginTable {
 public:
  // An empty table.
  DocumentOriginTable() = default;

  // The origins of the origin file at `path`, read in file order (a slot
  // given twice keeps its later record; a document record names the file
  // its number had when it was read); empty when there is no such file. A
  // file not of this form fails with "Error: bad document origin file
  // '<path>'\n" on standard error, status 1.
  static DocumentOriginTable read(const std::string& path);
  // The origins of `bytes`, the content of the origin file `path` as a
  // reader read it; fatal conditions as read's.
  static DocumentOriginTable parse(const std::string& path, std::string bytes);

  // The origin of the document in `slot`, or none.
  std::optional<DocumentOrigin> find(int32_t slot) const;

  // Calls visit(slot, origin) for every document in ascending slot order.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const Document& document : documents_) visit(document.slot, originOf(document));
  }

 private:
  // The table of the records `reader` reads from the file `path`.
  static DocumentOriginTable fromRecords(const std::string& path, RecordReader& reader);

  struct Document {
    int32_t slot;
    uint32_t file;  // index into file_starts_
    uint64_t offset;
    uint64_t length;
  };
  DocumentOrigin originOf(const Document& document) const;

  std::string file_bytes_;           // every file path, one after another
  std::vector<size_t> file_starts_;  // file i is bytes file_starts_[i] .. [i + 1]
  std::vector<Document> documents_;  // in ascending slot order, one per slot
};

}  // namespace toolchain

#endif  // INDEX_DIRECTORY_DOCUMENT_ORIGIN_TABLE_H_
