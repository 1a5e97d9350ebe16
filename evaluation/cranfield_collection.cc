/*
 * Loads the three Cranfield input files and writes them back out in the layout the evaluation
 * uses. Loading has a fixed order, documents, then queries, then judgements, because each
 * judgement is checked against the document numbers and the query count gathered before it. Both
 * record files pass through one line-by-line state machine, readRecords, and load then decides
 * what a label means. A defect ends the load with an exception, so the caller never receives a
 * partly filled collection. Writing numbers the queries by position, which keeps the query file
 * names and the qrels lines in agreement.
 */
#include "evaluation/cranfield_collection.h"

#include <charconv>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_format.h"
#include "base/white_space.h"
#include "evaluation/text_fields.h"
#include "platform/file_system.h"

namespace {

// The relevance codes of "cranqrel": 1 (complete answer) to 4 (minimum
// interest) are relevant, -1 is not.
constexpr int kBestCode = 1;
// Also the base of the grade: load stores kWorstCode + 1 - code, so changing this bound shifts
// every stored grade.
constexpr int kWorstCode = 4;
constexpr int kNotRelevantCode = -1;

// One ".I" record of "cran.all.1400" or "cran.qry".
struct Record {
  long line = 0;      // line number of its ".I" line
  // Trimmed but otherwise unchecked; only the document pass of load requires a number here.
  std::string label;  // what follows ".I"
  std::string title;
  std::string text;
};

// Must not return: the kNone case in readRecords has no break and would otherwise run on into the
// title case.
[[noreturn]] void failAt(const std::string& path, long line, const std::string& what) {
  failOnStderr("Error: " + path + ":" + std::to_string(line) + ": " + what + "\n", 1);
}

// The result is a view into the argument's bytes and must not outlive them; text of blanks only
// gives an empty view.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

File openInput(const std::string& path) {
  File file = File::openForReading(path);
  if (!file.isOpen()) failOnStderr("Error: cannot open '" + path + "'\n", 1);
  return file;
}

// Reads the ".I" records of `path`, keeping the ".T" and ".W" fields.
std::vector<Record> readRecords(const std::string& path) {
  // kOther: the authors (.A) and source (.B), which are not kept.
  enum class Field { kNone, kTitle, kOther, kText };
  File file = openInput(path);
  LineReader reader(file.get());
  std::vector<Record> records;
  Field field = Field::kNone;
  std::string_view line;
  for (long lineNumber = 1; reader.next(line); ++lineNumber) {
    line = dropCarriageReturn(line);
    // The third byte must be white space, so a text line such as ".Introduction" opens no record.
    // This test comes before the field logic, so it ends a record even inside its text.
    if (line.starts_with(".I") && (line.size() == 2 || isWhiteSpace(line[2]))) {
      records.push_back(Record{lineNumber, std::string(trimBlanks(line.substr(2))), {}, {}});
      // Without this reset, lines after the new .I line would be taken as part of whichever field
      // the previous record ended in.
      field = Field::kNone;
      continue;
    }
    // From here on records.back() is used, which needs at least one record.
    if (records.empty()) {
      if (!trimBlanks(line).empty()) failAt(path, lineNumber, "text before the first .I line");
      continue;
    }
    // Only the comparison uses the trimmed form; the stored lines keep their blanks.
    std::string_view marker = trimBlanks(line);
    if (marker == ".T" || marker == ".A" || marker == ".B" || marker == ".W") {
      // Inside the text a marker line is damage, not a new field.
      if (field != Field::kText) {
        field = marker == ".T" ? Field::kTitle : marker == ".W" ? Field::kText : Field::kOther;
      }
      continue;
    }
    switch (field) {
      // A blank line between the .I line and the first marker also ends up here and is refused.
      case Field::kNone:
        failAt(path, lineNumber, "text outside the .T, .A, .B and .W fields");
      case Field::kTitle:
        // Each line adds its own newline, so a title is empty only when it has no lines; write
        // depends on that.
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

// Reads `field` as a whole decimal integer that fits an int; false when it
// is not one.
bool readInt(std::string_view field, int& value) {
  if (!isDecimalInteger(field)) return false;
  // from_chars takes a minus sign but no plus sign, so "+3" is parsed as "3".
  if (field.front() == '+') field.remove_prefix(1);
  auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  // A number beyond the range of int has the right shape but sets ec, and so is refused here.
  return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

void writeOutput(const std::string& path, std::string_view content) {
  if (!writeFileAtomically(path, content)) {
    failOnStderr("Error: cannot write '" + path + "'\n", 1);
  }
}

void makeDirectory(const std::string& path) {
  if (!makeDirectories(path)) failOnStderr("Error: cannot create directory '" + path + "'\n", 1);
}

}  // namespace

CranfieldCollection CranfieldCollection::load(const std::string& directory) {
  CranfieldCollection collection;

  const std::string documentPath = directory + "/cran.all.1400";
  std::unordered_set<int> numbers;
  for (Record& record : readRecords(documentPath)) {
    int number = 0;
    // readInt accepts a leading plus, so that form is refused separately; zero and negative
    // numbers fail the last test.
    if (record.label.starts_with('+') || !readInt(record.label, number) || number <= 0) {
      failAt(documentPath, record.line, "no document number on the .I line");
    }
    if (!numbers.insert(number).second) {
      failAt(documentPath, record.line, "document " + std::to_string(number) + " appears twice");
    }
    collection.documents_.push_back(
        Document{number, std::move(record.title), std::move(record.text)});
  }

  const std::string queryPath = directory + "/cran.qry";
  // Labels are ignored and a record without text still adds an empty string, so later queries keep
  // their positions.
  for (Record& record : readRecords(queryPath))
    collection.queries_.push_back(std::move(record.text));

  const std::string judgmentPath = directory + "/cranqrel";
  File file = openInput(judgmentPath);
  LineReader reader(file.get());
  std::string_view line;
  std::vector<std::string_view> fields;
  const int queryCount = static_cast<int>(collection.queries_.size());
  for (long lineNumber = 1; reader.next(line); ++lineNumber) {
    splitFields(line, fields);
    if (fields.empty()) continue;
    int query = 0;
    int document = 0;
    int code = 0;
    // The field count is tested first, which keeps the indexing within bounds.
    if (fields.size() != 3 || !readInt(fields[0], query) || !readInt(fields[1], document) ||
        !readInt(fields[2], code)) {
      failAt(judgmentPath, lineNumber, "malformed judgement line");
    }
    if (query < 1 || query > queryCount) {
      failAt(judgmentPath, lineNumber, "no query at position " + std::to_string(query));
    }
    if (numbers.count(document) == 0) {
      failAt(judgmentPath, lineNumber, "no document " + std::to_string(document));
    }
    // Comes after the query and document checks, so a -1 line must still name existing ones, and
    // before the range check, which would refuse -1.
    if (code == kNotRelevantCode) continue;
    if (code < kBestCode || code > kWorstCode) {
      failAt(judgmentPath, lineNumber, "unknown relevance code " + std::to_string(code));
    }
    // Reverses the scale so that a larger grade is better: code 3 becomes 4 + 1 - 3 = 2.
    collection.judgments_.push_back(Judgment{query, document, kWorstCode + 1 - code});
  }
  return collection;
}

// Stops at the first failure and leaves the files already written in place.
void CranfieldCollection::write(const std::string& directory) const {
  const std::string documentDirectory = directory + "/docs";
  const std::string queryDirectory = directory + "/queries";
  makeDirectory(directory);
  makeDirectory(documentDirectory);
  makeDirectory(queryDirectory);

  std::string content;
  for (const Document& document : documents_) {
    // The lone newline keeps the first line reserved for the title, so the text never moves up
    // into it.
    content = document.title.empty() ? "\n" : document.title;
    content += document.text;
    writeOutput(documentDirectory + "/" + std::to_string(document.number), content);
  }
  for (size_t i = 0; i < queries_.size(); ++i) {
    writeOutput(queryDirectory + "/" + std::to_string(i + 1), queries_[i]);
  }
  content.clear();
  for (const Judgment& judgment : judgments_) {
    appendInteger(content, judgment.query);
    content += " 0 ";
    appendInteger(content, judgment.document);
    content += ' ';
    appendInteger(content, judgment.grade);
    content += '\n';
  }
  writeOutput(directory + "/qrels", content);
}
