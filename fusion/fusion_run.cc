/*
 * Turns run text from a file, standard input or a string into scored lines grouped by query, and
 * ranks a query's lines on request. load() and parse() pass each line through addLine() to add(),
 * then refuse a run that ends up without queries. Repeated docnos are recorded but kept while
 * reading; only ranking() leaves them out.
 */
#include "fusion/fusion_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_parse.h"
#include "base/white_space.h"
#include "fusion/fusion_error.h"

namespace toolchain {

namespace {

// Adds the run line `line` (line `lineNumber` of `name`) to `run`.
void addLine(FusionRun& run, std::string_view line, long lineNumber, const std::string& name,
             std::vector<std::string_view>& fields) {
  splitFields(line, fields);
  if (fields.empty()) return;
  if (fields.size() != 6) {
    throw FusionError(FusionError::Kind::kMalformedLine, name, lineNumber, 0,
                      "the line has " + std::to_string(fields.size()) +
                          (fields.size() == 1 ? " field" : " fields") +
                          ", not the 6 of qid Q0 docno rank score tag");
  }
  // The scores evaluate reads, so that a run fuse takes is one evaluate takes.
  if (!isDecimalReal(fields[4])) {
    throw FusionError(FusionError::Kind::kMalformedLine, name, lineNumber, 0,
                      "the score '" + std::string(fields[4]) + "' is not a decimal number");
  }
  // Stands before add() because the first accepted line is recognised by the run still being
  // empty; its tag becomes the run's tag.
  if (run.queries().empty()) run.setTag(fields[5]);
  // The rank field is not read: ranking() derives ranks from the scores.
  run.add(fields[0], fields[2], parseLeadingReal(fields[4]), lineNumber);
}

void requireLines(const FusionRun& run, const std::string& name) {
  if (run.queries().empty()) throw FusionError(FusionError::Kind::kNoRunLines, name);
}

}  // namespace

FusionRun FusionRun::load(const std::string& path) {
  File file;
  if (path != "-") {
    file = File::openForReading(path);
    // errno is read directly after the failed open, before another call can change it.
    if (!file.isOpen()) throw FusionError(FusionError::Kind::kCannotOpen, path, 0, errno);
  }
  FusionRun run;
  LineReader reader(path == "-" ? stdin : file.get());
  std::string_view line;
  std::vector<std::string_view> fields;
  for (long lineNumber = 1; reader.next(line); ++lineNumber) {
    addLine(run, line, lineNumber, path, fields);
  }
  requireLines(run, path);
  return run;
}

FusionRun FusionRun::parse(std::string_view text, const std::string& name) {
  FusionRun run;
  std::vector<std::string_view> fields;
  long lineNumber = 1;
  // A last line without a line end is still read: for "x\ny" the second find gives npos and substr
  // takes the rest. A final line end adds no extra line.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    addLine(run, text.substr(0, end), lineNumber++, name, fields);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  requireLines(run, name);
  return run;
}

void FusionRun::add(std::string_view queryId, std::string_view docno, double score,
                    long lineNumber) {
  auto slot = query_slots_.find(queryId);
  if (slot == query_slots_.end()) {
    // The new slot is the size of queries_ before the push, so it is the index of the entry added
    // next. queries_ and docnos_ must grow together, as one slot serves both.
    slot = query_slots_.try_emplace(std::string(queryId), queries_.size()).first;
    queries_.push_back(Query{std::string(queryId), {}});
    docnos_.emplace_back();
  }
  // emplace() reports false for a docno this query already has. The line is stored all the same,
  // since a later one may have the higher score.
  if (!docnos_[slot->second].emplace(docno).second) {
    repeats_.push_back(Repeat{std::string(queryId), std::string(docno), lineNumber});
  }
  queries_[slot->second].lines.push_back(Line{std::string(docno), score});
}

const FusionRun::Query* FusionRun::find(std::string_view id) const {
  auto slot = query_slots_.find(id);
  return slot == query_slots_.end() ? nullptr : &queries_[slot->second];
}

// The pointers returned lead into `query.lines`, so the query must outlive them and stay
// unchanged.
std::vector<const FusionRun::Line*> FusionRun::ranking(const Query& query) {
  std::vector<const Line*> order;
  order.reserve(query.lines.size());
  for (const Line& line : query.lines) order.push_back(&line);
  std::sort(order.begin(), order.end(), [](const Line* a, const Line* b) {
    if (a->score != b->score) return a->score > b->score;
    // At equal scores "d9" comes before "d10", because '9' is the greater byte. Lines equal in
    // both score and docno may come in either order, which does not alter the ranking.
    return a->docno > b->docno;
  });
  std::unordered_set<std::string_view, TextHash, std::equal_to<>> seen;
  seen.reserve(order.size());
  std::vector<const Line*> ranked;
  ranked.reserve(order.size());
  for (const Line* line : order) {
    // The first line met for a docno is its best-scored one, and a skipped repeat takes up no
    // rank.
    if (seen.insert(line->docno).second) ranked.push_back(line);
  }
  return ranked;
}

}  // namespace toolchain
