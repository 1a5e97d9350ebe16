/*
 * Loads relevance judgements line by line into one entry per query, and ends the program with
 * status 1 at the first line it cannot use.
 */
#include "evaluation/trec_qrels.h"

#include <vector>

#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_parse.h"
#include "evaluation/text_fields.h"

TrecQrels TrecQrels::load(const std::string& path) {
  File file = File::openForReading(path);
  if (!file.isOpen()) failOnStderr("Error: cannot open '" + path + "'\n", 1);
  TrecQrels qrels;
  LineReader reader(file.get());
  std::string_view line;
  std::vector<std::string_view> fields;
  for (long lineNumber = 1; reader.next(line); ++lineNumber) {
    splitFields(line, fields);
    // Blank lines are skipped yet still counted, so the number in an error message is the line's
    // place in the file.
    if (fields.empty()) continue;
    if (fields.size() != 4 || !isDecimalInteger(fields[3])) {
      failOnStderr("Error: " + path + ":" + std::to_string(lineNumber) + ": malformed qrels line\n",
                   1);
    }
    qrels.add(fields[0], fields[2], parseLeadingInt(fields[3]));
  }
  return qrels;
}

void TrecQrels::add(std::string_view queryId, std::string_view docno, int relevance) {
  auto entry = queries_.find(queryId);
  // A string is made of the query id only when the id is new.
  if (entry == queries_.end()) entry = queries_.try_emplace(std::string(queryId)).first;
  entry->second.add(docno, relevance);
}
