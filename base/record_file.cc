/*
 * Writes length-prefixed records into a string and parses them back from a file's content held in
 * memory. RecordReader keeps the content in bytes_ and moves position_ forward over it; next calls
 * readNumber for the integers and then for the length. The string is cut out by that length, so
 * its bytes are not searched for a delimiter. The first record of the wrong form sets malformed_,
 * and next returns false from then on.
 */
#include "base/record_file.h"

#include <cstdio>
#include <limits>
#include <utility>

#include "base/file.h"
#include "base/number_format.h"

namespace toolchain {

// The integers {12, -3} with the text "a b" become "12 -3 3 a b" and a newline. The count of
// integers is not stored, so the reader has to be told it.
void appendRecord(std::string& out, const std::vector<int64_t>& numbers, std::string_view text) {
  for (int64_t number : numbers) {
    appendInteger(out, number);
    out.push_back(' ');
  }
  appendInteger(out, static_cast<int64_t>(text.size()));
  out.push_back(' ');
  out.append(text);
  out.push_back('\n');
}

RecordReader RecordReader::ofBytes(std::string bytes) {
  RecordReader reader;
  reader.bytes_ = std::move(bytes);
  reader.open_ = true;
  return reader;
}

RecordReader::RecordReader(const std::string& path) {
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) return;
  // The file is read in one piece of its size, then on in pieces should it
  // have grown meanwhile.
  long size = 0;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) size = 0;
  // The extra byte lets the first fread come up short on an unchanged file, which ends the loop
  // without growing the buffer.
  bytes_.resize(static_cast<size_t>(size) + 1);
  size_t filled = 0;
  for (;;) {
    filled += std::fread(bytes_.data() + filled, 1, bytes_.size() - filled, file.get());
    if (filled < bytes_.size()) break;
    bytes_.resize(bytes_.size() + (size_t{1} << 20));
  }
  bytes_.resize(filled);
  open_ = !std::ferror(file.get());
}

bool RecordReader::readNumber(int64_t& value) {
  bool negative = false;
  if (position_ < bytes_.size() && bytes_[position_] == '-') {
    negative = true;
    ++position_;
  }
  const size_t start = position_;
  constexpr auto kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t magnitude = 0;
  while (position_ < bytes_.size() && bytes_[position_] >= '0' && bytes_[position_] <= '9') {
    const auto digit = static_cast<uint64_t>(bytes_[position_] - '0');
    // Checked before multiplying: a product past 2^64 would wrap round to a
    // small number instead of being refused.
    if (magnitude > (kLargest - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
    ++position_;
  }
  if (position_ == start || position_ >= bytes_.size() || bytes_[position_] != ' ') return false;
  ++position_;
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool RecordReader::next(size_t numberCount, std::vector<int64_t>& numbers, std::string_view& text) {
  if (!open_ || malformed_ || position_ == bytes_.size()) return false;
  numbers.resize(numberCount);
  int64_t length = 0;
  bool ok = true;
  for (size_t i = 0; i < numberCount && ok; ++i) ok = readNumber(numbers[i]);
  // The length must be strictly less than the bytes left, so that the newline after the string
  // still lies inside the buffer. The tests run in this order because position_ is past the length
  // only once readNumber has succeeded.
  ok = ok && readNumber(length) && length >= 0 &&
       static_cast<uint64_t>(length) < bytes_.size() - position_ &&
       bytes_[position_ + static_cast<size_t>(length)] == '\n';
  if (!ok) {
    malformed_ = true;
    return false;
  }
  text = std::string_view(bytes_).substr(position_, static_cast<size_t>(length));
  position_ += static_cast<size_t>(length) + 1;
  return true;
}

}  // namespace toolchain
