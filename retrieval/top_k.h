// TopK keeps the best k of the rows of one document index offered to it, in
// the order of ranking_order.h (the docnos from the index's postings). It
// holds a heap whose front is the worst row kept, so a row that scores below
// it is turned away without a look at its docno.
#ifndef RETRIEVAL_TOP_K_H_
#define RETRIEVAL_TOP_K_H_

#include <cstddef>
#include <vector>

#include "index-store/postings_file.h"
#include "retrieval/ranked_document.h"
#include "retrieval/ranking_order.h"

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

}  // namespace toolchain

#endif  // RETRIEVAL_TOP_K_H_
