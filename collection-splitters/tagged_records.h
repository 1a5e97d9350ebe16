// The record files of the classic test collections (Cranfield, CISI): records
// opened by ".I <label>", each field opened by a marker line (".T", ".W",
// ...) and made of the lines after it. readTaggedRecords keeps the title
// (".T") and the text (".W") of every record and drops the other fields.
#ifndef EVALUATION_TAGGED_RECORDS_H_
#define EVALUATION_TAGGED_RECORDS_H_

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "collection-splitters/test_collection.h"

namespace toolchain {

struct TaggedRecord {
  long line = 0;      // line number of its ".I" line, from 1
  std::string label;  // what follows ".I", blanks trimmed
  std::string title;  // the ".T" lines, each ending in a newline
  std::string text;   // the ".W" lines, each ending in a newline
};

// How the text field ends.
enum class TextEnd {
  kRecordEnd,   // at the next ".I" line: marker lines inside it are dropped
  kNextMarker,  // at the next marker line, like every other field
};

// Reads the records of `path`. `markers` are the field markers the file may
// hold (".T" and ".W" among them); a marker line is the marker alone, blanks
// around it allowed. Lines keep their bytes, except for a carriage return
// before the newline; blank lines before the first record are skipped.
// Throws FatalError (standard error, status 1): "Error: cannot open
// '<path>'\n", or "Error: <path>:<line>: text before the first .I line\n" and
// "...: text outside the <markers> fields\n".
std::vector<TaggedRecord> readTaggedRecords(const std::string& path,
                                            const std::vector<std::string_view>& markers,
                                            TextEnd textEnd);

// The records of `path` as numbered documents, read as above. Every ".I"
// label must be a positive number seen once; `numbers` receives them.
// Throws FatalError like readTaggedRecords, and "Error: <path>:<line>: no
// <kind> number on the .I line\n" or "...: <kind> <n> appears twice\n"
// (`kind` is "document" or "query").
std::vector<TestCollection::Document> readNumberedRecords(
    const std::string& path, const std::vector<std::string_view>& markers, TextEnd textEnd,
    std::string_view kind, std::unordered_set<int>& numbers);

// Throws FatalError "Error: <path>:<line>: <what>\n" (standard error, status 1).
[[noreturn]] void failAtLine(const std::string& path, long line, const std::string& what);

// Reads `field` as a whole decimal integer that fits an int (optional sign);
// false when it is not one.
bool readWholeInt(std::string_view field, int& value);

}  // namespace toolchain

#endif  // EVALUATION_TAGGED_RECORDS_H_
