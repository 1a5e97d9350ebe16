#include "collection-splitters/tagged_records.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/option_number.h"
#include "base/white_space.h"
#include "evaluation-measures/text_fields.h"

namespace toolchain {

namespace {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// ".T, .A, .B and .W" for those four markers.
std::string listMarkers(const std::vector<std::string_view>& markers) {
  std::string list;
  for (size_t i = 0; i < markers.size(); ++i) {
    if (i > 0) list += i + 1 == markers.size() ? " and " : ", ";
    list.append(markers[i]);
  }
  return list;
}

}  // namespace

void failAtLine(const std::string& path, long line, const std::string& what) {
  failWith({.kind = ErrorKind::kMalformedSplitLine, .path = path, .line = line, .value = what});
}

bool readWholeInt(std::string_view field, int& value) {
  // A '+' may stand where the reader takes a '-'.
  if (field.starts_with('+')) {
    field.remove_prefix(1);
    if (field.starts_with('-')) return false;
  }
  const std::optional<int64_t> parsed =
      readWholeNumber(field, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
  if (!parsed.has_value()) return false;
  value = static_cast<int>(*parsed);
  return true;
}

std::vector<TaggedRecord> readTaggedRecords(const std::string& path,
                                            const std::vector<std::string_view>& markers,
                                            TextEnd textEnd) {
  // kOther: a field that is not kept.
  enum class Field { kNone, kTitle, kOther, kText };
  File file = File::openForReading(path);
  if (!file.isOpen()) {
    failWith({.kind = ErrorKind::kTextFileUnopened, .path = path, .errorNumber = errno});
  }
  LineReader reader(file.get());
  std::vector<TaggedRecord> records;
  Field field = Field::kNone;
  std::string_view line;
  for (long lineNumber = 1; reader.next(line); ++lineNumber) {
    line = dropCarriageReturn(line);
    if (line.starts_with(".I") && (line.size() == 2 || isWhiteSpace(line[2]))) {
      records.push_back(TaggedRecord{lineNumber, std::string(trimBlanks(line.substr(2))), {}, {}});
      field = Field::kNone;
      continue;
    }
    if (records.empty()) {
      if (!trimBlanks(line).empty()) failAtLine(path, lineNumber, "text before the first .I line");
      continue;
    }
    const std::string_view marker = trimBlanks(line);
    if (std::find(markers.begin(), markers.end(), marker) != markers.end()) {
      if (field != Field::kText || textEnd == TextEnd::kNextMarker) {
        field = marker == ".T" ? Field::kTitle : marker == ".W" ? Field::kText : Field::kOther;
      }
      continue;
    }
    switch (field) {
      case Field::kNone:
        failAtLine(path, lineNumber, "text outside the " + listMarkers(markers) + " fields");
      case Field::kTitle:
        records.back().title.append(line).push_back('\n');
        break;
      case Field::kText:
        records.back().text.append(line).push_back('\n');
        break;
      case Field::kOther:
        break;
    }
  }
  return records;
}

std::vector<TestCollection::Document> readNumberedRecords(
    const std::string& path, const std::vector<std::string_view>& markers, TextEnd textEnd,
    std::string_view kind, std::unordered_set<int>& numbers) {
  const std::string noun(kind);
  std::vector<TestCollection::Document> documents;
  for (TaggedRecord& record : readTaggedRecords(path, markers, textEnd)) {
    int number = 0;
    if (record.label.starts_with('+') || !readWholeInt(record.label, number) || number <= 0) {
      failAtLine(path, record.line, "no " + noun + " number on the .I line");
    }
    if (!numbers.insert(number).second) {
      failAtLine(path, record.line, noun + " " + std::to_string(number) + " appears twice");
    }
    documents.push_back(
        TestCollection::Document{number, std::move(record.title), std::move(record.text)});
  }
  return documents;
}

}  // namespace toolchain
