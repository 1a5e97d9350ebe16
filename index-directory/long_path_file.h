// The long-path file of a document index keeps in full every document path
// that a slot of the docindex file cannot hold (more than 100 bytes; the slot
// holds the path's first 100 bytes). It lies beside the docindex file as
// "longpaths" and exists only when the index has such a path. Per long path,
// in slot order, one record (base/record_file.h): the slot number, then the
// path.
#ifndef INDEX_DIRECTORY_LONG_PATH_FILE_H_
#define INDEX_DIRECTORY_LONG_PATH_FILE_H_

#include <cstdint>
#include <string>
#include <unordered_map>

#include "index-directory/index_directory.h"
#include "index-model/document_index.h"
#include "index-text/written_bytes.h"

namespace toolchain {

// Writes the long-path file of `index` to `path` when the index holds a path
// longer than 100 bytes and returns true; returns false, writing nothing,
// when it holds none. A file that cannot be opened or written fails with
// "Error opening file: <path>\n" on standard output, status -1.
// With `written`, the bytes of a file written are measured.
bool writeLongPathFile(const DocumentIndex& index, const std::string& path,
                       WrittenBytes* written = nullptr);

// The full paths the long-path file of `index` holds, by slot number, as
// readLongPathFile gives them back.
std::unordered_map<int32_t, std::string> longPathsOf(const DocumentIndex& index);

// The full paths of the long-path file at `path` by slot number; empty when
// there is no such file. A file that is not of this form fails with
// "Error: bad long-path file '<path>'\n" on standard error, status 1.
std::unordered_map<int32_t, std::string> readLongPathFile(const std::string& path);
// The full paths `bytes` hold, the content of the long-path file `path` as a
// reader read it; the failure of readLongPathFile.
std::unordered_map<int32_t, std::string> parseLongPathFile(const std::string& path,
                                                           std::string bytes);

}  // namespace toolchain

#endif  // INDEX_DIRECTORY_LONG_PATH_FILE_H_
