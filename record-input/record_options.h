// RecordOptions say how tarnix finds the documents in the files of its
// collection: one document per file (the files format), or many records per
// file in one of the record formats, with the fields a record's text comes
// from and what to do with a repeated id.
#ifndef RECORD_INPUT_RECORD_OPTIONS_H_
#define RECORD_INPUT_RECORD_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

namespace toolchain {

enum class RecordFormat {
  kFiles,  // each file is one document, named by its path
  kTrec,   // <DOC> ... </DOC> records, id from <DOCNO>
  kJsonl,  // one JSON object per line
  kTsv,    // id<TAB>text per line
};

struct RecordOptions {
  RecordFormat format = RecordFormat::kFiles;
  // --fields: trec element names, jsonl member names or tsv column numbers
  // (from 2; column 1 is the id). Empty: the format's default.
  std::vector<std::string> fields;
  // --id-field: the jsonl member holding the id; empty tries "id", "_id",
  // "docid" in turn.
  std::string idField;
  // --skip-duplicates: a record whose id came before is left out (and
  // counted) instead of refused.
  bool skipDuplicates = false;
  // --title-field (a trec element, a jsonl member) or --title-column (a
  // tsv column number): where a record's title is. The record reader does
  // not use it; the index records it for search (index_record_format.h).
  std::string titleField;

  bool records() const { return format != RecordFormat::kFiles; }
};

// The format named `name` ("files", "trec", "jsonl", "tsv"), or nothing.
std::optional<RecordFormat> recordFormatNamed(const std::string& name);

// The comma-separated names of `list`, empty ones left out.
std::vector<std::string> fieldList(const std::string& list);

}  // namespace toolchain

#endif  // RECORD_INPUT_RECORD_OPTIONS_H_
