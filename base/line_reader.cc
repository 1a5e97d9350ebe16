#include "base/line_reader.h"

#include <cstring>

namespace toolchain {

namespace {
constexpr size_t kReadSize = 1 << 16;
}  // namespace

LineReader::LineReader(std::FILE* stream) : stream_(stream), buffer_(kReadSize) {}

bool LineReader::fill() {
  if (eof_) return false;
  size_t got = std::fread(buffer_.data(), 1, buffer_.size(), stream_);
  begin_ = 0;
  end_ = got;
  if (got < buffer_.size()) eof_ = true;
  return got > 0;
}

bool LineReader::next(std::string_view& line, bool* hadNewline) {
  long_line_.clear();
  bool spilled = false;
  for (;;) {
    if (begin_ == end_ && !fill()) {
      // End of input: a pending partial line is the file's last line.
      if (!spilled) return false;
      line = long_line_;
      if (hadNewline != nullptr) *hadNewline = false;
      return true;
    }
    const char* start = buffer_.data() + begin_;
    const void* found = std::memchr(start, '\n', end_ - begin_);
    if (found != nullptr) {
      size_t length = static_cast<const char*>(found) - start;
      begin_ += length + 1;
      if (spilled) {
        long_line_.append(start, length);
        line = long_line_;
      } else {
        line = std::string_view(start, length);
      }
      if (hadNewline != nullptr) *hadNewline = true;
      return true;
    }
    // No newline in the rest of the buffer: keep the piece and read on.
    long_line_.append(start, end_ - begin_);
    spilled = true;
    begin_ = end_;
  }
}

std::string_view dropCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace toolchain
