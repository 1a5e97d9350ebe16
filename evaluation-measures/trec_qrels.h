// TrecQrels holds the relevance judgements of a TREC qrels file: lines of
// four white-space separated fields "qid iter docno rel", where iter is not
// used and rel is an integer (above 0: relevant, and the document's gain).
// Blank lines are skipped.
#ifndef EVALUATION_TREC_QRELS_H_
#define EVALUATION_TREC_QRELS_H_

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text_hash.h"
#include "evaluation-measures/query_judgments.h"
#include "evaluation-measures/repeated_line.h"

namespace toolchain {

class TrecQrels {
 public:
  using QueryMap = std::unordered_map<std::string, QueryJudgments, TextHash, std::equal_to<>>;

  // Reads the qrels file at `path` ("-": standard input). Throws FatalError
  // (standard error, status 1) with "Error: cannot open '<path>'\n" when the
  // file cannot be opened, "Error: <path>:<line>: malformed qrels line\n" at
  // the first line that has not four fields or whose rel is not an integer,
  // or the detail line "'<path>' holds no qrels lines" when it has no line
  // that is not blank.
  static TrecQrels load(const std::string& path);

  // Records one judgement; the first judgement of a (query, document) pair
  // counts, a later one is listed in repeats() with `lineNumber`.
  void add(std::string_view queryId, std::string_view docno, int relevance, long lineNumber = 0);

  // The lines that judge a (query, document) pair again, in file order.
  const std::vector<RepeatedLine>& repeats() const { return repeats_; }

  // Every judged query by its id.
  const QueryMap& queries() const { return queries_; }

  // The ids of the judged queries in the order they first appear.
  const std::vector<std::string>& queryIds() const { return query_ids_; }

 private:
  QueryMap queries_;
  std::vector<std::string> query_ids_;
  std::vector<RepeatedLine> repeats_;
};

}  // namespace toolchain

#endif  // EVALUATION_TREC_QRELS_H_
