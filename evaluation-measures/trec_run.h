// TrecRun holds the retrieval results of a TREC run file: lines of six white-
// space separated fields "qid Q0 docno rank score tag". Only qid, docno and
// score are used (and the first line's tag names the run): a query's ranking
// is made from the scores, not from the rank column. Blank lines are skipped.
// A docno listed more than once for a query counts once, at its first place
// after sorting by score (its highest-scoring line).
#ifndef EVALUATION_TREC_RUN_H_
#define EVALUATION_TREC_RUN_H_

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text_hash.h"
#include "evaluation-measures/repeated_line.h"

namespace toolchain {

class TrecRun {
 public:
  // Reads the run file at `path` ("-": standard input). Throws FatalError
  // (standard error, status 1) with "Error: cannot open '<path>'\n" when the
  // file cannot be opened, "Error: <path>:<line>: malformed run line\n" at
  // the first line that has not six fields or whose score is not a decimal
  // number, or the detail line "'<path>' holds no run lines" when it has no
  // line that is not blank.
  static TrecRun load(const std::string& path);

  using Repeat = RepeatedLine;

  // Records that the run retrieved `docno` for `queryId` with `score` on line
  // `lineNumber`; a docno the query already had is also listed in repeats().
  void add(std::string_view queryId, std::string_view docno, double score, long lineNumber = 0);

  // True when the run has at least one line for `queryId`.
  bool hasQuery(std::string_view queryId) const { return queries_.count(queryId) > 0; }

  // The ids of the queries the run has lines for, in the order they first
  // appear.
  const std::vector<std::string>& queryIds() const { return query_ids_; }

  // The lines that repeat a docno within their query, in file order.
  const std::vector<Repeat>& repeats() const { return repeats_; }

  // The tag of the first line (the run's name); empty for an empty run.
  const std::string& tag() const { return tag_; }
  void setTag(std::string_view tag) { tag_ = std::string(tag); }

  // The documents retrieved for `queryId`, best first: by score, highest
  // first, equal scores by docno in decreasing byte order. A docno retrieved
  // more than once keeps only its first place in that order (its highest
  // score); its other lines take no rank.
  // Empty when the run has no line for the query. Sorts on every call; the
  // views stay valid while the run is not changed.
  std::vector<std::string_view> ranking(std::string_view queryId) const;

 private:
  struct Entry {
    std::string docno;
    double score;
  };
  struct Query {
    std::vector<Entry> entries;
    std::unordered_set<std::string, TextHash, std::equal_to<>> docnos;
  };

  std::unordered_map<std::string, Query, TextHash, std::equal_to<>> queries_;
  std::vector<std::string> query_ids_;
  std::vector<Repeat> repeats_;
  std::string tag_;
};

}  // namespace toolchain

#endif  // EVALUATION_TREC_RUN_H_
