// ChunkWriter collects the text of an output file in memory and hands it to
// the file in large pieces, so writers can build their lines with string
// appends and still write files of hundreds of megabytes quickly. It remembers
// whether any write failed, so a full disk is reported once, at the end.
#ifndef INDEX_STORE_CHUNK_WRITER_H_
#define INDEX_STORE_CHUNK_WRITER_H_

#include <cstddef>
#include <string>

#include "base/atomic_file.h"

class ChunkWriter {
 public:
  // Text is passed on once this many bytes are pending.
  static constexpr size_t kChunkBytes = size_t{1} << 20;

  // `file` must be open and must outlive the writer; finish() commits it.
  explicit ChunkWriter(AtomicFile& file) : file_(file) {}
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // The pending text; append whole lines to it, then call flushIfFull().
  std::string& text() { return pending_; }

  // Writes the pending text when it has reached kChunkBytes.
  void flushIfFull() {
    if (pending_.size() >= kChunkBytes) flush();
  }

  // Writes the rest and commits the file, which then replaces its target.
  // Returns false when any write or the commit failed; the target is then
  // unchanged.
  bool finish();

 private:
  void flush();

  AtomicFile& file_;
  std::string pending_;
  bool ok_ = true;
};

#endif  // INDEX_STORE_CHUNK_WRITER_H_
