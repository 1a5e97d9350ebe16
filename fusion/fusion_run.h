// FusionRun is a TREC run as fusion reads and writes it: per query, in the
// order the queries first appear, the (docno, score) of its lines, and the
// run's tag. A run file has lines of six white-space separated fields "qid Q0
// docno rank score tag"; blank lines are skipped. As evaluate reads a run, a
// query's ranking is made from the scores, not from the rank column: best
// score first, equal scores by docno in decreasing byte order, and a docno
// listed again for its query counts once, at its first place in that order.
#ifndef FUSION_FUSION_RUN_H_
#define FUSION_FUSION_RUN_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text_hash.h"

namespace toolchain {

class FusionRun {
 public:
  struct Line {
    std::string docno;
    double score;
  };
  struct Query {
    std::string id;
    std::vector<Line> lines;  // in the order they were added
  };
  // A line that names a document its query already had.
  struct Repeat {
    std::string queryId;
    std::string docno;
    long lineNumber;  // from 1
  };

  // Reads the run file at `path` ("-": standard input). Throws FusionError:
  // kCannotOpen when it cannot be opened, kMalformedLine at the first line
  // that has not six fields or whose score (the fifth) is not a plain
  // decimal number ("inf", "nan" and hexadecimal forms are not), kNoRunLines
  // when no line is left after the blank ones.
  static FusionRun load(const std::string& path);

  // Reads the run lines of `text` as load() reads a file; errors name the
  // run `name`.
  static FusionRun parse(std::string_view text, const std::string& name);

  // Adds a line of `queryId` (a new query goes last) for `docno` with
  // `score`; a docno the query already had is also listed in repeats().
  void add(std::string_view queryId, std::string_view docno, double score, long lineNumber = 0);

  const std::vector<Query>& queries() const { return queries_; }
  // The query `id`, or null when the run has no line for it.
  const Query* find(std::string_view id) const;

  // The lines that repeat a docno within their query, in the order added.
  const std::vector<Repeat>& repeats() const { return repeats_; }

  // The tag of the run's first line (load, parse); empty for a run made line
  // by line until it is set.
  const std::string& tag() const { return tag_; }
  void setTag(std::string_view tag) { tag_ = std::string(tag); }

  // The lines of `query` in ranking order (see above), each docno once.
  static std::vector<const Line*> ranking(const Query& query);

 private:
  std::vector<Query> queries_;
  std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> query_slots_;
  // Per query (by slot) the docnos it holds, to find repeats.
  std::vector<std::unordered_set<std::string, TextHash, std::equal_to<>>> docnos_;
  std::vector<Repeat> repeats_;
  std::string tag_;
};

}  // namespace toolchain

#endif  // FUSION_FUSION_RUN_H_
