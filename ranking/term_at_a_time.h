// TermAtATime scores the rows of one document index a query term at a time:
// each term's postings are walked once, in row order, and each posting's
// part is added to its row's sum in the caller's ScoreAccumulators, so a
// row's score is formed in the order the terms are given. The best rows are
// then taken from the rows touched, and the sums are left at 0 for the next
// query.
//
// The scorers (Bm25Scorer, DirichletScorer, DfrScorer) meet one small
// interface, the TermScorer concept: a `Term` made once per query term, and
// `part(term, tf, dl)` for each posting. The scorer is chosen once per
// query and its calls are inlined, so the choice costs nothing per posting.
// The dot product, whose sums are single precision over the rows' weights,
// has its own step.
#ifndef RETRIEVAL_TERM_AT_A_TIME_H_
#define RETRIEVAL_TERM_AT_A_TIME_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "index-binary/postings_file.h"
#include "ranking/ranked_document.h"
#include "ranking/row_length_table.h"
#include "ranking/score_accumulators.h"

namespace toolchain {

// A scorer of postings: the part of a posting of count `tf` in a row of
// length `dl`, for a term prepared as its `Term`.
template <typename Scorer>
concept TermScorer = requires(const Scorer& scorer, const typename Scorer::Term& term, double x) {
  { scorer.part(term, x, x) } -> std::same_as<double>;
};

class TermAtATime {
 public:
  // Scores into `accumulators` (sized here when new) the rows of `postings`,
  // whose lengths are `lengths`; all three must outlive it.
  TermAtATime(const PostingsFile& postings, const RowLengthTable& lengths,
              ScoreAccumulators& accumulators);

  // Calls visit(row, count, weight) for every posting of `term`, in row
  // order.
  template <typename Visit>
  static void forEachPosting(const PostingsFile& postings, const PostingsFile::Term& term,
                             Visit visit);

  // Adds `weight` times the part `scorer` gives each posting of `term` (the
  // postings of `prepared`) to its row's score.
  template <TermScorer Scorer>
  void addParts(const PostingsFile::Term& term, const Scorer& scorer,
                const typename Scorer::Term& prepared, double weight);

  // Adds `queryWeight` times each posting's weight to its row's dot product,
  // in single precision.
  void addProducts(const PostingsFile::Term& term, float queryWeight);

  // Adds partOf(row) to the score of every row touched so far.
  template <typename PartOf>
  void addToTouched(PartOf partOf);

  // Marks every row of `term` as touched, scoring nothing.
  void touchRows(const PostingsFile::Term& term);

  // The number of rows touched; forgets them (the sums must still be 0).
  size_t forgetTouched();

  // The best `k` of the touched rows by their scores (by their dot products
  // with `dot`) that are finite and, unless `anySign`, above 0, best first;
  // `matched` is set to how many such rows there were. Resets the sums.
  std::vector<RankedDocument> takeBest(size_t k, bool anySign, bool dot, size_t& matched);

  // The same for positive scores, leaving out those below `floor`: the k
  // best are kept as they come, so a row below the k-th kept is turned away
  // at once.
  std::vector<RankedDocument> takeBestAbove(size_t k, double floor, size_t& matched);

 private:
  const PostingsFile& postings_;
  const RowLengthTable& lengths_;
  ScoreAccumulators& accumulators_;
};

template <typename Visit>
void TermAtATime::forEachPosting(const PostingsFile& postings, const PostingsFile::Term& term,
                                 Visit visit) {
  int32_t rows[postings_layout::kBlockPostings];
  int32_t counts[postings_layout::kBlockPostings];
  float weights[postings_layout::kBlockPostings];
  for (uint32_t b = 0; b < term.blockCount; ++b) {
    const postings_layout::Block block = postings.blockToDecode(term, b);
    postings.decodeBlock(term, block, rows, counts, weights);
    for (uint32_t i = 0; i < block.postings; ++i) visit(rows[i], counts[i], weights[i]);
  }
}

template <TermScorer Scorer>
void TermAtATime::addParts(const PostingsFile::Term& term, const Scorer& scorer,
                           const typename Scorer::Term& prepared, double weight) {
  double* scores = accumulators_.scores.data();
  forEachPosting(postings_, term, [&](int32_t row, int32_t count, float) {
    const double part =
        scorer.part(prepared, static_cast<double>(count), static_cast<double>(lengths_.of(row)));
    accumulators_.touch(row);
    scores[static_cast<size_t>(row)] += weight * part;
  });
}

template <typename PartOf>
void TermAtATime::addToTouched(PartOf partOf) {
  for (int32_t row : accumulators_.touched) {
    accumulators_.scores[static_cast<size_t>(row)] += partOf(row);
  }
}

}  // namespace toolchain

#endif  // RETRIEVAL_TERM_AT_A_TIME_H_
