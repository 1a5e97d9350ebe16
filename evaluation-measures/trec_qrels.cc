/*
 * Builds the judgements per query from a qrels file: load checks and converts each line, then
 * hands it to add, which sorts it under its query.
 */
#include "evaluation-measures/trec_qrels.h"

#include <vector>

#include "base/fatal_error.h"
#include "base/number_parse.h"
#include "evaluation-measures/text_fields.h"

namespace toolchain {

TrecQrels TrecQrels::load(const std::string& path) {
  TrecQrels qrels;
  readFieldLines(path, [&](const std::vector<std::string_view>& fields, long lineNumber) {
    // The count is tested first, so fields[3] is read only when it exists.
    if (fields.size() != 4 || !isDecimalInteger(fields[3])) {
      failMalformedLine(path, lineNumber, "qrels");
    }
    qrels.add(fields[0], fields[2], parseLeadingInt(fields[3]), lineNumber);
  });
  if (qrels.queries_.empty()) failWith({.kind = ErrorKind::kNoQrelsLines, .path = path});
  return qrels;
}

void TrecQrels::add(std::string_view queryId, std::string_view docno, int relevance,
                    long lineNumber) {
  auto entry = queries_.find(queryId);
  // The map has no order of its own, so a new id also goes into query_ids_, once, when its entry
  // is made.
  if (entry == queries_.end()) {
    entry = queries_.try_emplace(std::string(queryId)).first;
    query_ids_.emplace_back(queryId);
  }
  if (!entry->second.add(docno, relevance)) {
    repeats_.push_back(RepeatedLine{std::string(queryId), std::string(docno), lineNumber});
  }
}

}  // namespace toolchain
