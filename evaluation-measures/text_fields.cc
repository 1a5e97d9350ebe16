/*
 * Feeds the fields of a text file to a caller's handler line by line, and gives the loaders one
 * common way to fail on a line of the wrong form.
 */
#include "evaluation-measures/text_fields.h"

#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"

namespace toolchain {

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
  // Declared outside the loop so that its storage can be reused from line to line.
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
