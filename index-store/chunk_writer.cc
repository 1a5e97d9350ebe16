#include "index-store/chunk_writer.h"

void ChunkWriter::flush() {
  if (!pending_.empty() && !file_.write(pending_)) ok_ = false;
  pending_.clear();
}

bool ChunkWriter::finish() {
  flush();
  bool closed = file_.close();
  return ok_ && closed;
}
