// The origin file of a document index says where each in-memory document's
// bytes are: for a record, its collection file and its byte offset and
// length there (decompressed); for a compressed file of the files format,
// that file, offset 0 and its decompressed length. It lies beside the
// docindex file as "records" and exists only when the index has such a
// document; search shows a document's text from it. Records
// (base/record_file.h) of five integers each: a file record {0, file
// number, 0, 0, 0} with the file's path, before the documents of that file;
// a document record {1, slot, file number, offset, length} with no text.
#ifndef INDEX_TEXT_DOCUMENT_ORIGIN_FILE_H_
#define INDEX_TEXT_DOCUMENT_ORIGIN_FILE_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace toolchain {

// The first number of an origin file's records: a file record, a document
// record.
inline constexpr int64_t kOriginFileRecord = 0;
inline constexpr int64_t kOriginDocumentRecord = 1;

// Where one document's bytes are.
struct DocumentOrigin {
  std::string file;
  uint64_t offset = 0;
  uint64_t length = 0;
};

// DocumentOrigins collects the origins of the in-memory documents of one
// document index, by slot, files kept once each.
class DocumentOrigins {
 public:
  // Records that the document in `slot` has `length` bytes at `offset` of
  // `file`.
  void add(int32_t slot, const std::string& file, uint64_t offset, uint64_t length);
  bool empty() const { return documents_.empty(); }

  // Writes the origin file to `path` (through a temporary renamed over it).
  // Failure: "Error opening file: <path>\n" on standard output, status -1.
  // Returns the bytes written.
  std::string write(const std::string& path) const;

 private:
  struct Document {
    int32_t slot;
    uint32_t file;
    uint64_t offset;
    uint64_t length;
  };
  std::vector<std::string> files_;
  std::unordered_map<std::string, uint32_t> file_numbers_;
  std::vector<Document> documents_;
};

}  // namespace toolchain

#endif  // INDEX_TEXT_DOCUMENT_ORIGIN_FILE_H_
