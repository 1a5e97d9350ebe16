// TopK keeps the best k of the rows of one document index offered to it, in
// the order of ranking_order.h (the docnos from the index's postings). It
// holds a heap whose front is the worst row kept, so a row that scores below
// it is turned away without a look at its docno. mergeBest gives the best k
// of two rankings already in that order (the rankings of two shards).
#ifndef RETRIEVAL_TOP_K_H_
#define RETRIEVAL_TOP_K_H_

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "index-binary/postings_file.h"
#include "ranking/ranked_document.h"
#include "ranking/ranking_order.h"

namespace toolchain {

class TopK {
 public:
  // Keeps at most `k` rows of `postings` (which must outlive it).
  TopK(size_t k, const PostingsFile& postings) : k_(k), postings_(&postings) {}

  // True when `a` ranks before `b`. The docnos are looked up only for equal
  // scores.
  bool before(const RankedDocument& a, const RankedDocument& b) const {
    if (a.score != b.score) return a.score > b.score;
    return rankedBefore(a.score, postings_->docno(a.row), a.row, b.score, postings_->docno(b.row),
                        b.row);
  }

  // Adds `document` when fewer than k are kept or it ranks before the worst
  // kept, which then goes.
  void offer(const RankedDocument& document);

  size_t capacity() const { return k_; }
  size_t size() const { return heap_.size(); }
  bool full() const { return heap_.size() == k_; }
  // The worst row kept (only when size() > 0).
  const RankedDocument& worst() const { return heap_.front(); }

  // The rows kept, best first; the TopK is empty afterwards.
  std::vector<RankedDocument> take();

  // The best `k` of `documents`, best first, in the same order.
  static std::vector<RankedDocument> best(std::vector<RankedDocument> documents, size_t k,
                                          const PostingsFile& postings);

 private:
  size_t k_;
  const PostingsFile* postings_;
  std::vector<RankedDocument> heap_;
};

// Replaces `best` by the first `keep` of `best` and `found` together, both
// in ranking order by `before` (true when its first argument ranks first);
// `found` stays as it is. One merge gives what sorting both together would;
// of two that rank alike, the one of `best` comes first.
template <typename Entry, typename Before>
void mergeBest(std::vector<Entry>& best, const std::vector<Entry>& found, size_t keep,
               Before before) {
  std::vector<Entry> merged;
  merged.reserve(std::min(keep, best.size() + found.size()));
  auto a = best.begin();
  auto b = found.begin();
  while (merged.size() < keep && (a != best.end() || b != found.end())) {
    if (b == found.end() || (a != best.end() && !before(*b, *a))) {
      merged.push_back(*a++);
    } else {
      merged.push_back(*b++);
    }
  }
  best = std::move(merged);
}

}  // namespace toolchain

#endif  // RETRIEVAL_TOP_K_H_
