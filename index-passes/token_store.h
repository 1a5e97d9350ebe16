// TokenStore keeps pass 1's record of each document (document_record.h),
// with the document's path, in walk order, so that pass 2 reads the tokens
// back in the same order instead of scanning the documents again. Records
// are kept in memory while the budget they share with other stores lasts;
// later records go to a scratch file of this store (in the working folder),
// written and read back sequentially and removed with the store.
//
// Pass 2 asks for the record of each document it meets in turn
// (takeIfNext): a walk that meets the same documents in the same order
// gets every record; a document that is not the next record's (a walk that
// differs from pass 1's) gets none, and its caller scans it instead.
#ifndef INDEX_BUILDER_TOKEN_STORE_H_
#define INDEX_BUILDER_TOKEN_STORE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "base/file.h"

namespace toolchain {

class TokenStore {
 public:
  // A store whose records in memory count against `memoryLeft` (shared by
  // the stores of one run) and whose scratch file, when needed, is
  // `scratchPath`.
  TokenStore(std::atomic<int64_t>& memoryLeft, std::string scratchPath);
  TokenStore(const TokenStore&) = delete;
  TokenStore& operator=(const TokenStore&) = delete;
  // Gives the memory back and removes the scratch file.
  ~TokenStore();

  // Appends the record `record` of the document `path`. Fatal when the
  // scratch file cannot be written ("Error writing scratch file <path>\n",
  // standard error, status 1).
  void append(std::string_view path, std::string_view record);

  // When the next record not yet taken is that of `path`, moves it into
  // `record` and returns true; else returns false and takes nothing. The
  // first call ends appending. Fatal when the scratch file cannot be read
  // back or does not hold whole records ("Error reading scratch file
  // <path>\n", standard error, status 1).
  bool takeIfNext(std::string_view path, std::string& record);

  // Records appended, and those of them in the scratch file.
  int64_t recordCount() const { return record_count_; }
  int64_t spilledCount() const { return spilled_count_; }
  // Bytes of the records in memory and in the scratch file.
  int64_t memoryBytes() const { return memory_bytes_; }
  int64_t spilledBytes() const { return spilled_bytes_; }

 private:
  // One block of records in memory, each as varint path length, path,
  // varint record length, record.
  struct Block {
    std::string bytes;
    size_t read = 0;
  };
  static constexpr size_t kBlockBytes = size_t{1} << 20;

  // Reads the header of the next record (memory first, then the file) into
  // next_path_ / next_length_; false at the end.
  bool loadNext();
  bool fill(size_t bytes);  // file_buffer_ holds `bytes` unread bytes
  uint64_t fileVarint();
  [[noreturn]] void failRead() const;
  [[noreturn]] void failWrite() const;

  std::atomic<int64_t>& memory_left_;
  std::string scratch_path_;
  std::deque<Block> blocks_;
  File spill_;      // open while appending past the budget
  File read_back_;  // the scratch file, while reading
  std::string file_buffer_;
  size_t file_at_ = 0;      // first unread byte of file_buffer_
  uint64_t file_left_ = 0;  // bytes of the scratch file not yet in file_buffer_
  bool spilling_ = false;
  bool reading_ = false;
  bool next_loaded_ = false;
  bool in_file_ = false;  // the loaded record lies in the file
  std::string next_path_;
  size_t next_length_ = 0;
  int64_t record_count_ = 0;
  int64_t spilled_count_ = 0;
  int64_t memory_bytes_ = 0;
  int64_t spilled_bytes_ = 0;
  int64_t memory_taken_ = 0;  // from memory_left_, given back at the end
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_TOKEN_STORE_H_
