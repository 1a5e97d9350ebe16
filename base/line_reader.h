// LineReader yields the lines of an open stream one at a time, of any length,
// through a large read buffer. A line is the bytes before a newline byte; the
// last line of a file counts even without a newline, and a file ending in a
// newline has no empty line after it. The reader does not own the stream.
#ifndef BASE_LINE_READER_H_
#define BASE_LINE_READER_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace toolchain {

class LineReader {
 public:
  // `stream` must stay open while the reader is used.
  explicit LineReader(std::FILE* stream);

  // Sets `line` to the next line without its newline and returns true, or
  // returns false at the end of the input (or on a read error). `line` stays
  // valid until the next call. `hadNewline` (optional) tells whether the line
  // ended with a newline byte.
  bool next(std::string_view& line, bool* hadNewline = nullptr);

 private:
  bool fill();

  std::FILE* stream_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  std::string long_line_;
};

// Removes one carriage return at the end of `line`, if there is one.
std::string_view dropCarriageReturn(std::string_view line);

}  // namespace toolchain

#endif  // BASE_LINE_READER_H_
