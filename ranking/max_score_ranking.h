// MaxScoreRanking is the BM25 ranking of a query's single-term tokens that
// skips the rows that cannot reach the k best (MaxScore): each token walks
// its term's postings a block at a time; the tokens whose bounds together
// cannot lift a row to the k-th score are not walked for candidates, and a
// run of rows whose blocks' bounds (largest count, least row length) fall
// short is passed over without decoding its blocks. Every row that could
// reach the k best is scored in full, its parts added in token order, so
// the ranking is the one exhaustive scoring gives, ties at the k-th place
// included (the order of top_k.h).
//
// The bounds rest on each BM25 part rising with the count and falling with
// the row length (Bm25Scorer::boundsHold, counts of at least 1, lengths of
// at least 0); where they do not hold the ranking declines, and the caller
// scores every row.
#ifndef RETRIEVAL_MAX_SCORE_RANKING_H_
#define RETRIEVAL_MAX_SCORE_RANKING_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "index-binary/postings_file.h"
#include "index-model/term_record.h"
#include "ranking/bm25_scorer.h"
#include "ranking/ranked_document.h"
#include "ranking/row_length_table.h"

namespace toolchain {

class MaxScoreRanking {
 public:
  // The postings of each token of a query, none for a term without.
  using TermPostings = std::vector<std::optional<PostingsFile::Term>>;

  // Ranks the rows of `postings`, whose lengths are `lengths`, by `scorer`;
  // all three must outlive it.
  MaxScoreRanking(const PostingsFile& postings, const RowLengthTable& lengths,
                  const Bm25Scorer& scorer)
      : postings_(postings), lengths_(lengths), scorer_(scorer) {}

  // The at most `k` best rows for the tokens `terms` (whose postings are
  // `termPostings`) whose scores are positive, finite and not below
  // `floor`, best first; a positive `floor` (the k-th score of rankings the
  // caller holds) prunes from the start. Nullopt when the bounds do not
  // hold for these postings.
  std::optional<std::vector<RankedDocument>> rank(const std::vector<const TermRecord*>& terms,
                                                  const TermPostings& termPostings, int32_t k,
                                                  double floor);

 private:
  // A token's walk through its term's postings, a block at a time; a block
  // is decoded only when a row in it is scored.
  struct Cursor {
    PostingsFile::Term term;
    Bm25Scorer::Term prepared{};
    double bound = 0.0;  // no part of this term exceeds it
    uint32_t block = 0;
    postings_layout::Block entry{};
    // No part in the current block exceeds blockBound, once known.
    bool blockBoundKnown = false;
    double blockBound = 0.0;
    bool decoded = false;
    uint32_t position = 0;
    // The decoded block: each posting's row, count and weight, and its BM25
    // part, formed for the whole block at once (the row lengths are then
    // fetched together rather than one row at a time).
    int32_t rows[postings_layout::kBlockPostings];
    int32_t counts[postings_layout::kBlockPostings];
    float weights[postings_layout::kBlockPostings];
    double parts[postings_layout::kBlockPostings];
  };

  // Opens a cursor for each token with postings; false when the bounds do
  // not hold for them.
  bool openCursors(const std::vector<const TermRecord*>& terms, const TermPostings& termPostings);
  // Decodes the block `c` is at, with the parts of its postings.
  void decode(Cursor& c) const;
  // Moves `c` to the first block that may hold `row` (without decoding);
  // false when none is left.
  bool reachBlock(Cursor& c, int32_t row) const;
  // Moves `c` to its first posting at or after `row`.
  void seek(Cursor& c, int32_t row) const;
  // The row of the posting `c` is at (a block's first row is that of its
  // first posting, so an undecoded block need not be decoded for it).
  static int32_t currentRow(const Cursor& c);
  // The bound of the parts of the block `c` is at.
  double blockBoundOf(Cursor& c) const;
  // Splits the cursors (by rising bound) into those that cannot lift a row
  // to the threshold on their own and the essential rest.
  void partition();
  // The least row an essential cursor is at; kNoRow when all are done.
  int32_t nextRow() const;
  // When the blocks that may hold `row` cannot reach the threshold, moves
  // the essential cursors past the rows they all cover and returns true.
  bool passOverRun(int32_t row);
  // True when `row` may reach the threshold by the parts of the essential
  // cursors at it and the block bounds of the others.
  bool isCandidate(int32_t row);
  // The score of `row` as exhaustive scoring forms it: the parts in token
  // order.
  double fullScore(int32_t row);
  // Moves the essential cursors at `row` to the next row.
  void advancePast(int32_t row);

  const PostingsFile& postings_;
  const RowLengthTable& lengths_;
  const Bm25Scorer& scorer_;
  std::vector<Cursor> cursors_;
  // Token i's cursor; -1 when its term has no postings.
  std::vector<int32_t> cursor_of_;
  // Cursors by rising bound; the first `non_essential_` cannot lift a row to
  // the threshold on their own, so only rows of the others are candidates.
  std::vector<size_t> order_;
  size_t non_essential_ = 0;
  // Rows below `threshold_` cannot make the k best: from the start when the
  // caller gives a floor, else once k rows are held, the k-th score (which
  // is never below the floor).
  bool pruning_ = false;
  double threshold_ = 0.0;
  // Bounds and sums are formed in double precision like the scores; the
  // slack covers their rounding, so a row is skipped only when its score is
  // surely below the threshold.
  double slack_ = 1.0;
};

}  // namespace toolchain

#endif  // RETRIEVAL_MAX_SCORE_RANKING_H_
