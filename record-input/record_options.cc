/*
 * Turns option text into record settings: a format name into its enum value, and a comma-separated
 * list into field names.
 */
#include "record-input/record_options.h"

namespace toolchain {

std::optional<RecordFormat> recordFormatNamed(const std::string& name) {
  if (name == "files") return RecordFormat::kFiles;
  if (name == "trec") return RecordFormat::kTrec;
  if (name == "jsonl") return RecordFormat::kJsonl;
  if (name == "tsv") return RecordFormat::kTsv;
  return std::nullopt;
}

std::vector<std::string> fieldList(const std::string& list) {
  std::vector<std::string> fields;
  size_t begin = 0;
  // "title,,desc" gives "title" and "desc". At the last name `end` is the list's size, so `begin`
  // passes it and the loop stops.
  while (begin <= list.size()) {
    size_t end = list.find(',', begin);
    if (end == std::string::npos) end = list.size();
    if (end > begin) fields.push_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
  return fields;
}

}  // namespace toolchain
