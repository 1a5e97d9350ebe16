/*
 * Queues document records in memory blocks and, once the shared budget refuses one, in a scratch
 * file. Since a store that has begun to spill never returns to memory, reading the blocks first
 * and the file second restores the order of appending. takeIfNext switches the store from writing
 * to reading, loads one header ahead through loadNext, and hands out the record when the path
 * matches. Bytes from the file pass through fill, which bounds each request by what the file still
 * holds.
 */
#include "index-passes/token_store.h"

#include <algorithm>
#include <utility>

#include "base/fatal_error.h"
#include "index-passes/document_record.h"
#include "platform/file_system.h"

namespace toolchain {

TokenStore::TokenStore(std::atomic<int64_t>& memoryLeft, std::string scratchPath)
    : memory_left_(memoryLeft), scratch_path_(std::move(scratchPath)) {}

TokenStore::~TokenStore() {
  // Returns just what is still held, as takeIfNext has already given back the blocks it emptied.
  // The files are closed before the scratch file is removed.
  memory_left_.fetch_add(memory_taken_);
  const bool spilled = spilling_;
  spill_ = File();
  read_back_ = File();
  if (spilled) removeFile(scratch_path_);
}

void TokenStore::append(std::string_view path, std::string_view record) {
  std::string header;
  DocumentRecord::appendVarint(header, path.size());
  header.append(path);
  DocumentRecord::appendVarint(header, record.size());
  const auto total = static_cast<int64_t>(header.size() + record.size());
  if (!spilling_) {
    // Reserves first and looks at the previous value, so stores sharing the budget cannot
    // overspend it together. With 37 left and a total of 63, the counter dips to -26, the test
    // fails and the 63 are added back below.
    if (memory_left_.fetch_sub(total) >= total) {
      // A record is never split between blocks; one larger than kBlockBytes gets a block of its
      // own.
      if (blocks_.empty() ||
          blocks_.back().bytes.size() + static_cast<size_t>(total) > kBlockBytes) {
        blocks_.emplace_back().bytes.reserve(std::max(kBlockBytes, static_cast<size_t>(total)));
      }
      std::string& bytes = blocks_.back().bytes;
      bytes.append(header);
      bytes.append(record);
      memory_taken_ += total;
      memory_bytes_ += total;
      ++record_count_;
      return;
    }
    memory_left_.fetch_add(total);
    spilling_ = true;
    spill_ = File::openForWriting(scratch_path_);
    if (!spill_.isOpen()) failWrite();
  }
  if (!spill_.write(header) || !spill_.write(record)) failWrite();
  spilled_bytes_ += total;
  ++spilled_count_;
  ++record_count_;
}

void TokenStore::failRead() const {
  failWith({.kind = ErrorKind::kScratchFileUnread, .path = scratch_path_, .errorNumber = errno});
}

void TokenStore::failWrite() const {
  failWith({.kind = ErrorKind::kScratchFileUnwritten, .path = scratch_path_, .errorNumber = errno});
}

// Makes `bytes` unread bytes available from file_at_ on, and returns false if the file ends first.
// It may shift the buffer and reset file_at_, so callers must read file_at_ after the call.
bool TokenStore::fill(size_t bytes) {
  const size_t buffered = file_buffer_.size() - file_at_;
  if (buffered >= bytes) return true;
  // A length beyond the rest of the file (a damaged scratch file) fails
  // before any memory is taken for it.
  if (bytes - buffered > file_left_) return false;
  file_buffer_.erase(0, file_at_);
  file_at_ = 0;
  const size_t wanted = std::max(kBlockBytes, bytes);
  while (file_buffer_.size() < bytes) {
    const size_t had = file_buffer_.size();
    file_buffer_.resize(had + wanted);
    const size_t got = std::fread(file_buffer_.data() + had, 1, wanted, read_back_.get());
    file_buffer_.resize(had + got);
    // Clamped so that a file that has grown since its size was taken cannot wrap the unsigned
    // count.
    file_left_ -= std::min<uint64_t>(got, file_left_);
    if (got == 0) {
      if (std::ferror(read_back_.get()) != 0) failRead();
      return false;
    }
  }
  return true;
}

// Seven bits per byte, lowest first, with the high bit marking that more follow: 0xAC 0x02 gives
// 44 + (2 << 7) = 300. A tenth byte that still has the high bit set is fatal.
uint64_t TokenStore::fileVarint() {
  uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (!fill(1)) failRead();
    const auto byte = static_cast<unsigned char>(file_buffer_[file_at_++]);
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return value;
  }
  failRead();
}

bool TokenStore::loadNext() {
  // A block in the queue has an unread record, because takeIfNext drops it on reaching its end.
  if (!blocks_.empty()) {
    Block& block = blocks_.front();
    DocumentRecord::Reader reader(std::string_view(block.bytes).substr(block.read));
    next_path_.assign(reader.text());
    next_length_ = reader.varint();
    block.read = block.bytes.size() - reader.left();
    in_file_ = false;
    next_loaded_ = true;
    return true;
  }
  // Running out of bytes here, between records, is the normal end; inside a record it is fatal.
  if (!read_back_.isOpen() || !fill(1)) return false;
  const uint64_t pathLength = fileVarint();
  if (!fill(pathLength)) failRead();
  next_path_.assign(file_buffer_, file_at_, pathLength);
  file_at_ += pathLength;
  next_length_ = fileVarint();
  in_file_ = true;
  next_loaded_ = true;
  return true;
}

bool TokenStore::takeIfNext(std::string_view path, std::string& record) {
  if (!reading_) {
    reading_ = true;
    if (spill_.isOpen()) {
      // Closing comes before the file is opened for reading, so that buffered writes reach it and
      // a late write error is still reported.
      if (!spill_.close()) failWrite();
      read_back_ = File::openForReading(scratch_path_);
      FileIdentity scratch;
      if (!read_back_.isOpen() || !fileIdentity(scratch_path_, scratch)) failRead();
      file_left_ = static_cast<uint64_t>(scratch.size);
    }
  }
  if (!next_loaded_ && !loadNext()) return false;
  // The loaded header stays for the next call. A walk that skips this document therefore gets no
  // further records until it asks for this path.
  if (next_path_ != path) return false;
  if (!in_file_) {
    Block& block = blocks_.front();
    record.assign(block.bytes, block.read, next_length_);
    block.read += next_length_;
    if (block.read == block.bytes.size()) {
      const auto size = static_cast<int64_t>(block.bytes.size());
      memory_left_.fetch_add(size);
      memory_taken_ -= size;
      blocks_.pop_front();
    }
  } else {
    if (!fill(next_length_)) failRead();
    record.assign(file_buffer_, file_at_, next_length_);
    file_at_ += next_length_;
    // Pass 2 reads a record without checks: one that the file changed is
    // refused here.
    if (!DocumentRecord::wellFormed(record)) failRead();
  }
  next_loaded_ = false;
  return true;
}

}  // namespace toolchain
