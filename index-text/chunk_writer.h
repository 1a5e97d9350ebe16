// ChunkWriter collects the text of an output file in memory and hands it to
// the file in large pieces, so writers can build their lines with string
// appends and still write files of hundreds of megabytes quickly. It remembers
// whether any write failed, so a full disk is reported once, at the end.
#ifndef INDEX_TEXT_CHUNK_WRITER_H_
#define INDEX_TEXT_CHUNK_WRITER_H_

#include <cstddef>
#include <functional>
#include <string>

#include "base/atomic_file.h"
#include "index-text/written_bytes.h"

namespace toolchain {

class ChunkWriter {
 public:
  // Text is passed on once this many bytes are pending.
  static constexpr size_t kChunkBytes = size_t{1} << 20;

  // `file` must be open and must outlive the writer; finish() commits it.
  // With `written`, every byte passed on to the file is also added to it
  // (it must outlive the writer).
  explicit ChunkWriter(AtomicFile& file, WrittenBytes* written = nullptr)
      : file_(file), written_(written) {}
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // The pending text; append whole lines to it, then call flushIfFull().
  std::string& text() { return pending_; }

  // Writes the pending text when it has reached kChunkBytes.
  void flushIfFull() {
    if (pending_.size() >= kChunkBytes) flush();
  }

  // Formats the pieces 0 .. count - 1 of a file's text with format(piece,
  // text), which appends piece `piece` to `text`, on up to `jobs` threads,
  // a window of pieces at a time, and passes their texts on in piece order:
  // the file gets the same bytes for every `jobs`. Calls of format must only
  // read what they share.
  void appendPieces(int jobs, size_t count,
                    const std::function<void(size_t piece, std::string& text)>& format);

  // Writes the rest and commits the file, which then replaces its target.
  // Returns false when any write or the commit failed; the target is then
  // unchanged.
  bool finish();

 private:
  void flush();

  AtomicFile& file_;
  WrittenBytes* written_;
  std::string pending_;
  bool ok_ = true;
};

}  // namespace toolchain

#endif  // INDEX_TEXT_CHUNK_WRITER_H_
