/*
 * Turns record options into a small file of numbered records and back. The format record comes
 * first, and both directions use the same numbers, so a change to one side has to be made in the
 * other. read and parse differ only in where the bytes come from: both hand a RecordReader to
 * optionsOf, which checks the order and refuses what it does not know.
 */
#include "record-input/index_record_format.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/record_file.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

// These numbers are stored in the files, so changing one would make files already written read
// wrongly or be refused.
constexpr int64_t kFormatRecord = 0;
constexpr int64_t kFieldRecord = 1;
constexpr int64_t kIdFieldRecord = 2;
constexpr int64_t kTitleFieldRecord = 3;

const char* formatName(RecordFormat format) {
  switch (format) {
    case RecordFormat::kTrec:
      return "trec";
    case RecordFormat::kJsonl:
      return "jsonl";
    case RecordFormat::kTsv:
      return "tsv";
    case RecordFormat::kFiles:
      break;
  }
  return "files";
}

[[noreturn]] void badFile(const std::string& path) {
  failWith({.kind = ErrorKind::kBadRecordFormatFile, .path = path});
}

}  // namespace

std::string IndexRecordFormat::write(const std::string& path, const RecordOptions& options) {
  if (!options.records()) {
    // A file left at this path by an earlier write would otherwise still be read back as the
    // format.
    removeFile(path);
    return {};
  }
  std::string content;
  appendRecord(content, {kFormatRecord}, formatName(options.format));
  // One record per field, in order: tsv with fields 3 and 2 gives 0 "tsv", 1 "3", 1 "2".
  for (const std::string& field : options.fields) appendRecord(content, {kFieldRecord}, field);
  if (!options.idField.empty()) appendRecord(content, {kIdFieldRecord}, options.idField);
  if (!options.titleField.empty()) appendRecord(content, {kTitleFieldRecord}, options.titleField);
  writeFileOrFail(path, content);
  return content;
}

namespace {

// The options of the records `reader` reads from the file `path`.
RecordOptions optionsOf(const std::string& path, RecordReader& reader) {
  RecordOptions options;
  std::vector<int64_t> numbers;
  std::string_view text;
  bool first = true;
  while (reader.next(1, numbers, text)) {
    // Refuses both a first record that is not the format (true != false) and a second format
    // record later (false != true).
    if (first != (numbers[0] == kFormatRecord)) badFile(path);
    first = false;
    switch (numbers[0]) {
      case kFormatRecord: {
        const std::optional<RecordFormat> format = recordFormatNamed(std::string(text));
        if (!format.has_value() || *format == RecordFormat::kFiles) badFile(path);
        options.format = *format;
        break;
      }
      case kFieldRecord:
        options.fields.emplace_back(text);
        break;
      case kIdFieldRecord:
        options.idField = std::string(text);
        break;
      case kTitleFieldRecord:
        options.titleField = std::string(text);
        break;
      default:
        badFile(path);
    }
  }
  // If first is still true, no record was read, so an empty file is refused too.
  if (reader.malformed() || first) badFile(path);
  return options;
}

}  // namespace

RecordOptions IndexRecordFormat::read(const std::string& path) {
  RecordReader reader(path);
  if (!reader.isOpen()) return RecordOptions();
  return optionsOf(path, reader);
}

// The path serves only to name the file in the error message; nothing is opened here.
RecordOptions IndexRecordFormat::parse(const std::string& path, std::string bytes) {
  RecordReader reader = RecordReader::ofBytes(std::move(bytes));
  return optionsOf(path, reader);
}

}  // namespace toolchain
