#include "text-analysis/stopword_table.h"

#include <cerrno>
#include <cstdint>
#include <utility>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"

namespace toolchain {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The bucket a line's first field names, or -1 when the field is not a
// decimal number (optional sign, digits, optional point and digits, at least
// one digit) whose integer part lies in 0 .. kStopwordBuckets - 1.
int parseBucketNumber(std::string_view field) {
  size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  int64_t integerPart = 0;
  size_t digits = 0;
  for (; i < field.size() && isDigit(field[i]); ++i, ++digits) {
    // Saturate well above the largest bucket; the value only needs to be
    // told apart from the valid range.
    if (integerPart < kStopwordBuckets) integerPart = integerPart * 10 + (field[i] - '0');
  }
  if (i < field.size() && field[i] == '.') {
    for (++i; i < field.size() && isDigit(field[i]); ++i) ++digits;
  }
  if (digits == 0 || i != field.size()) return -1;
  if (negative && integerPart != 0) return -1;
  if (integerPart >= kStopwordBuckets) return -1;
  return static_cast<int>(integerPart);
}

// Adds the words of one line of the hashed stopword file to `table`.
void loadLine(std::string_view line, StopwordTable& table) {
  size_t position = 0;
  auto nextField = [&](std::string_view& field) {
    while (position < line.size() && line[position] == ' ') ++position;
    if (position == line.size()) return false;
    size_t end = line.find(' ', position);
    if (end == std::string_view::npos) end = line.size();
    field = line.substr(position, end - position);
    position = end;
    return true;
  };
  std::string_view field;
  if (!nextField(field)) return;
  int bucket = parseBucketNumber(field);
  if (bucket < 0) return;
  while (nextField(field)) table.addEntry(bucket, field);
}

File openOrFail(const std::string& path) {
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) {
    failWith(
        {.kind = ErrorKind::kStopwordFileUnopened,
         .path = path,
         .errorNumber = errno,
         .detail = errno == kNotRegularFileCode ? failureDetail("cannot open", path, errno) : ""});
  }
  return file;
}

}  // namespace

StopwordTable readStopwordTable(File& file) {
  StopwordTable table;
  LineReader reader(file.get());
  std::string_view line;
  while (reader.next(line)) loadLine(dropCarriageReturn(line), table);
  return table;
}

bool isRemovableTokenType(int32_t type) {
  return type == kWordToken || type == kReservedWordToken || type == kApostropheWordToken;
}

int stopwordHash(std::string_view text, int bucketCount) {
  uint32_t sum = 0;
  for (char c : text) {
    // Each byte counts as a signed 8-bit number; unsigned arithmetic gives
    // the 32-bit wrap-around without overflow.
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
  }
  return static_cast<int>(sum % static_cast<uint32_t>(bucketCount));
}

StopwordTable::StopwordTable() : buckets_(kStopwordBuckets) {}

void StopwordTable::addEntry(int bucket, std::string_view word) {
  buckets_[static_cast<size_t>(bucket)].append(kStopwordEntryToken, word, 1.0f);
  if (stopwordHash(word) == bucket && !contains(word)) findable_.emplace(word);
}

bool StopwordTable::contains(std::string_view text) const {
  return findable_.find(text) != findable_.end();
}

StopwordTable loadStopwordTable(const std::string& path) {
  File file = openOrFail(path);
  return readStopwordTable(file);
}

void removeStopwords(TokenList& list, const StopwordTable& table) {
  list.rewind();
  while (!list.isEmpty()) {
    if (isRemovableTokenType(list.currentType()) && table.contains(*list.currentText())) {
      // The cursor now stands on the next token to examine.
      list.removeCurrent();
    } else if (!list.next()) {
      break;
    }
  }
}

}  // namespace toolchain
