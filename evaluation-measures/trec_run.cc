/*
 * Loads a run and ranks its documents per query. add keeps the lines as they come, repeated
 * documents included, and ranking sorts and removes repeats when asked; the order comes from the
 * scores, and the rank field is not read.
 */
#include "evaluation-measures/trec_run.h"

#include <algorithm>
#include <unordered_set>

#include "base/fatal_error.h"
#include "base/number_parse.h"
#include "evaluation-measures/text_fields.h"

namespace toolchain {

TrecRun TrecRun::load(const std::string& path) {
  TrecRun run;
  readFieldLines(path, [&](const std::vector<std::string_view>& fields, long lineNumber) {
    if (fields.size() != 6 || !isDecimalReal(fields[4])) failMalformedLine(path, lineNumber, "run");
    // queries_ is empty only before the first add, so the first line sets the tag; this test must
    // stay ahead of add.
    if (run.queries_.empty()) run.setTag(fields[5]);
    run.add(fields[0], fields[2], parseLeadingReal(fields[4]), lineNumber);
  });
  if (run.queries_.empty()) failWith({.kind = ErrorKind::kNoRunLines, .path = path});
  return run;
}

void TrecRun::add(std::string_view queryId, std::string_view docno, double score, long lineNumber) {
  auto entry = queries_.find(queryId);
  if (entry == queries_.end()) {
    entry = queries_.try_emplace(std::string(queryId)).first;
    query_ids_.emplace_back(queryId);
  }
  Query& query = entry->second;
  if (!query.docnos.emplace(docno).second) {
    repeats_.push_back(Repeat{std::string(queryId), std::string(docno), lineNumber});
  }
  query.entries.push_back(Entry{std::string(docno), score});
}

std::vector<std::string_view> TrecRun::ranking(std::string_view queryId) const {
  std::vector<std::string_view> ranked;
  auto entry = queries_.find(queryId);
  if (entry == queries_.end()) return ranked;
  // Sorting pointers leaves the entries in input order and copies no strings.
  std::vector<const Entry*> order;
  order.reserve(entry->second.entries.size());
  for (const Entry& line : entry->second.entries) order.push_back(&line);
  std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
    // Equal scores are ordered by docno as text, descending: "d9" comes before "d10".
    if (a->score != b->score) return a->score > b->score;
    return a->docno > b->docno;
  });
  std::unordered_set<std::string_view> seen;
  seen.reserve(order.size());
  ranked.reserve(order.size());
  for (const Entry* line : order) {
    // After the sort, the first sight of a document is its highest score: a 2, b 3, a 5 gives a,
    // b.
    if (seen.insert(line->docno).second) ranked.push_back(line->docno);
  }
  return ranked;
}

}  // namespace toolchain
