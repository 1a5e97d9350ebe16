/*
 * Passes pending text to the file and commits only if every write succeeded.
 */
#include "index-store/chunk_writer.h"

void ChunkWriter::flush() {
  if (!pending_.empty() && !file_.write(pending_)) ok_ = false;
  pending_.clear();
}

bool ChunkWriter::finish() {
  flush();
  if (!ok_) {
    file_.discard();
    return false;
  }
  return file_.commit();
}
