// Record files carry records of a few integers and one byte string that may
// hold any bytes (blanks, newlines, bytes above 127): the files that the
// shard steps of tarnix hand to each other and the long-path file of an
// index. A record is its integers in decimal, each followed by one blank,
// then the string's length in bytes, one blank, the string's bytes and a
// newline. The length makes the string safe to hold anything.
#ifndef BASE_RECORD_FILE_H_
#define BASE_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toolchain {

// Appends one record of `numbers` and `text` to `out`.
void appendRecord(std::string& out, const std::vector<int64_t>& numbers, std::string_view text);

// Reads the records of a whole file, held in memory.
class RecordReader {
 public:
  // Reads the file at `path`; isOpen() is false when it cannot be read.
  explicit RecordReader(const std::string& path);
  // Reads the records of `bytes`, a whole file's content that the caller
  // has read already (isOpen() is true).
  static RecordReader ofBytes(std::string bytes);

  bool isOpen() const { return open_; }

  // Takes the next record, which must have `numberCount` integers, into
  // `numbers` and `text` (valid while the reader lives) and returns true;
  // returns false at the end of the file or at a record that does not have
  // this form (then malformed() is true).
  bool next(size_t numberCount, std::vector<int64_t>& numbers, std::string_view& text);

  bool malformed() const { return malformed_; }

 private:
  RecordReader() = default;
  bool readNumber(int64_t& value);

  std::string bytes_;
  size_t position_ = 0;
  bool open_ = false;
  bool malformed_ = false;
};

}  // namespace toolchain

#endif  // BASE_RECORD_FILE_H_
