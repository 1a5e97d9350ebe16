// readRecordText reads the text of one record of a record collection, as the
// search page and the snippets show it, without ending the program when the
// record's file has gone bad since it was indexed: a corrupt or truncated
// compressed stream is one unreadable document to a server that keeps
// answering, not a fatal condition.
#ifndef SEARCH_RECORD_TEXT_H_
#define SEARCH_RECORD_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace toolchain {

// At most `length` decompressed bytes of `path` from byte `offset` into
// `text`; false (and `text` empty) when the file cannot be opened or its
// stream cannot be read.
bool readRecordText(const std::string& path, uint64_t offset, size_t length, std::string& text);

}  // namespace toolchain

#endif  // SEARCH_RECORD_TEXT_H_
