// QueryJudgments holds the relevance judgements of one query: each judged
// document with its relevance value (its grade). A grade at least the
// relevance level (1 unless -l says otherwise) means relevant; a grade above
// 0 is also the document's gain in graded measures.
#ifndef EVALUATION_QUERY_JUDGMENTS_H_
#define EVALUATION_QUERY_JUDGMENTS_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text_hash.h"

namespace toolchain {

class QueryJudgments {
 public:
  // Records that `docno` was judged `relevance`. The first judgement of a
  // document counts; later ones for the same document are ignored, and the
  // result is false for them.
  bool add(std::string_view docno, int relevance);

  // The relevance value of `docno`, or std::nullopt when it was not judged.
  std::optional<int> relevance(std::string_view docno) const;

  // How many documents are judged relevant (value above 0).
  int relevantCount() const { return relevant_count_; }

  // How many documents have a grade of at least `level`.
  int countAtLeast(int level) const;

  // How many documents are judged, whatever their grade.
  int judgedCount() const { return static_cast<int>(relevance_.size()); }

  // The values above 0, highest first: the gains of an ideal ranking. Sorts
  // on every call, so callers ask once per query.
  std::vector<int> idealGains() const;

 private:
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> relevance_;
  int relevant_count_ = 0;
};

}  // namespace toolchain

#endif  // EVALUATION_QUERY_JUDGMENTS_H_
