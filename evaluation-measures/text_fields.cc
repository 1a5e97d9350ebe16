#include "evaluation-measures/text_fields.h"

#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/white_space.h"

namespace toolchain {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Advances `i` over decimal digits and returns how many there were.
size_t skipDigits(std::string_view text, size_t& i) {
  size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i - start;
}

void skipSign(std::string_view text, size_t& i) {
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
}

}  // namespace

void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isWhiteSpace(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !isWhiteSpace(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
}

bool isDecimalInteger(std::string_view field) {
  size_t i = 0;
  skipSign(field, i);
  return skipDigits(field, i) > 0 && i == field.size();
}

bool isDecimalReal(std::string_view field) {
  size_t i = 0;
  skipSign(field, i);
  size_t digits = skipDigits(field, i);
  if (i < field.size() && field[i] == '.') {
    ++i;
    digits += skipDigits(field, i);
  }
  if (digits == 0) return false;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    ++i;
    skipSign(field, i);
    if (skipDigits(field, i) == 0) return false;
  }
  return i == field.size();
}

void readFieldLines(const std::string& path, const FieldLineHandler& handle) {
  File file;
  if (path != "-") {
    file = File::openForReading(path);
    if (!file.isOpen()) {
      failWith({.kind = ErrorKind::kTextFileUnopened, .path = path, .errorNumber = errno});
    }
  }
  LineReader reader(path == "-" ? stdin : file.get());
  std::string_view line;
  std::vector<std::string_view> fields;
  for (long lineNumber = 1; reader.next(line); ++lineNumber) {
    splitFields(line, fields);
    if (!fields.empty()) handle(fields, lineNumber);
  }
}

void failMalformedLine(const std::string& path, long lineNumber, std::string_view kind) {
  failWith({.kind = ErrorKind::kMalformedTextLine,
            .path = path,
            .line = lineNumber,
            .name = std::string(kind)});
}

}  // namespace toolchain
