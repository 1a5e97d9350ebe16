/*
 * Buffers text for an atomic file and keeps any write failure in ok_ until finish() chooses
 * between commit and discard.
 */
#include "index-text/chunk_writer.h"

#include <algorithm>
#include <vector>

#include "concurrency/parallel_for.h"

namespace toolchain {

void ChunkWriter::flush() {
  if (pending_.empty()) return;
  if (!file_.write(pending_)) ok_ = false;
  if (written_ != nullptr) written_->add(pending_);
  pending_.clear();
}

void ChunkWriter::appendPieces(int jobs, size_t count,
                               const std::function<void(size_t piece, std::string& text)>& format) {
  // Three jobs give a window of 12 pieces, and 0 or 1 job gives 4. The strings are reused, so only
  // one window of formatted pieces is held however large count is.
  const size_t window = static_cast<size_t>(jobs > 1 ? jobs : 1) * 4;
  std::vector<std::string> texts(window);
  for (size_t first = 0; first < count; first += window) {
    const size_t pieces = std::min(window, count - first);
    parallelFor(jobs, pieces, [&](size_t i) {
      texts[i].clear();
      format(first + i, texts[i]);
    });
    for (size_t i = 0; i < pieces; ++i) {
      pending_ += texts[i];
      flushIfFull();
    }
  }
}

bool ChunkWriter::finish() {
  flush();
  if (!ok_) {
    file_.discard();
    return false;
  }
  return file_.commit();
}

}  // namespace toolchain
