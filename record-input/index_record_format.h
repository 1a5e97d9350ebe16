// IndexRecordFormat records in an index directory how tarnix read the
// records of its collection (--format, --fields, --id-field and the title
// field of --title-field or --title-column), so that search reads a
// record's text and title back as they were meant without being told. It
// is kept in DIR/docs/recordformat, written only for a record format, as
// records of the record-file form (base/record_file.h) of one number and a
// string each:
//   0 <format>        "trec", "jsonl" or "tsv"; first, once
//   1 <field>         one per --fields entry, in order
//   2 <id field>      --id-field
//   3 <title field>   --title-field or --title-column
// An index without the file (of the files format, or of an older tarnix)
// reads as the files format; search then tells a record's format from its
// first bytes.
#ifndef RECORD_INPUT_INDEX_RECORD_FORMAT_H_
#define RECORD_INPUT_INDEX_RECORD_FORMAT_H_

#include <string>

#include "record-input/record_options.h"

namespace toolchain {

struct IndexRecordFormat {
  // Writes the file of `options` to `path` (through a temporary renamed
  // over it); for the files format removes it instead. Failure: "Error
  // opening file: <path>\n" on standard output, status -1.
  // Returns the bytes written ("" when none).
  static std::string write(const std::string& path, const RecordOptions& options);

  // The options recorded in the file at `path` (skipDuplicates is not
  // recorded); the files format when there is no such file. A file not of
  // this form: "Error: bad record format file '<path>'\n" on standard
  // error, status 1.
  static RecordOptions read(const std::string& path);
  // The options recorded in `bytes`, the content of the file `path` as a
  // reader read it; fatal conditions as read's.
  static RecordOptions parse(const std::string& path, std::string bytes);
};

}  // namespace toolchain

#endif  // RECORD_INPUT_INDEX_RECORD_FORMAT_H_
