// DocumentRanker ranks the documents of one document index for one query
// from its postings (index-binary/postings_file.h: term number -> the rows
// that hold the term, with the row's count and weight), so a query costs the
// postings of its own terms, not a pass over the collection. The postings
// are the index's mapped postings file, or an image of the same bytes made
// from a model read from its text file: both give the same rankings.
//
// Two scores are offered:
// - the dot product of the query vector and a row's weights over the terms
//   they share, formed in ascending term order in single precision, each
//   product and each partial sum rounded on its own;
// - BM25 over the query's processed single-term tokens, in token order, each
//   occurrence counting: idf * tf * (k1 + 1) / (tf + k1 * (1 - b + b * dl /
//   avgdl)), idf = ln(1 + (N - df + 0.5) / (df + 0.5)), k1 and b the given
//   parameters (1.2 and 0.75 unless told otherwise), tf the term's count in
//   the row, dl the sum of the row's counts, avgdl the mean dl over the
//   non-empty rows, N the model's line count; all in double precision. df is
//   taken from the vocabulary, held to 0 .. N;
// - BM25 over weighted terms (an expanded query): each term's BM25 part is
//   multiplied by its weight, the terms taken in the order given;
// - over weighted terms, any ScoringModel (scoring_model.h): BM25 as above,
//   query likelihood with Dirichlet smoothing (dirichlet_scorer.h, cf and
//   the collection length summed over the model's rows) or InL2
//   (dfr_scorer.h, df from the vocabulary), each term's part times its
//   weight, the terms taken in the order given.
//
// A ranking lists the rows whose score is positive (and finite), best first,
// at most k of them; by query likelihood, whose scores are logarithms of
// probabilities, the rows that hold at least one of the query's terms. The
// ranker picks the scorer (bm25_scorer.h, dirichlet_scorer.h, dfr_scorer.h)
// once per query and hands it to the walk over the postings: BM25 rankings of
// single-term tokens over few postings (kAccumulateLimit in all) add each
// token's parts to its rows' scores a term at a time (term_at_a_time.h), as
// every other ranking does; over more they skip documents that cannot reach
// the k best (max_score_ranking.h). Either way the ranking is the one
// exhaustive scoring gives, ties at the k-th place included. Equal scores are
// ordered by the one order of ranking_order.h: by the rows' docnos in
// decreasing byte order (then by lower row number), kept by top_k.h.
#ifndef RETRIEVAL_DOCUMENT_RANKER_H_
#define RETRIEVAL_DOCUMENT_RANKER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index-binary/postings_file.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/sparse_vector.h"
#include "index-model/term_record.h"
#include "ranking/bm25_parameters.h"
#include "ranking/bm25_scorer.h"
#include "ranking/ranked_document.h"
#include "ranking/row_length_table.h"
#include "ranking/score_accumulators.h"
#include "ranking/scoring_model.h"

namespace toolchain {

class DocumentRanker {
 public:
  // One term of a weighted query.
  struct WeightedTerm {
    const TermRecord* term;  // its vocabulary record (term number, df)
    double weight;
  };

  using RankedDocument = toolchain::RankedDocument;

  // Builds the postings of every row of `model`; `documentCount` is the
  // number of lines the model file had (N); `docnos[r]` is the name row r
  // has in a run (rows past its end count as ""); `bm25` the parameters of
  // the BM25 scores. The ranker copies what it needs, so `model` may be
  // cleared afterwards.
  DocumentRanker(const DocTermMatrix& model, int32_t documentCount,
                 const std::vector<std::string>& docnos = {},
                 Bm25Parameters bm25 = Bm25Parameters());
  // Ranks from `postings` (its docnos, row lengths and postings) with N
  // `documentCount`.
  DocumentRanker(std::shared_ptr<const PostingsFile> postings, int32_t documentCount,
                 Bm25Parameters bm25 = Bm25Parameters());
  DocumentRanker(const DocumentRanker&) = delete;
  DocumentRanker& operator=(const DocumentRanker&) = delete;

  // The accumulators of one query at a time, indexed by row, and the rows
  // they touched, and the BM25, query likelihood and InL2 parameters of
  // that query when it brings its own. Each thread that ranks keeps one;
  // rankings with different scratch objects may run at the same time. The
  // calls without a scratch use the ranker's own.
  class Scratch {
   public:
    Scratch() = default;

    // The BM25 parameters of the rankings with this scratch, in place of the
    // ranker's own.
    void setBm25Parameters(Bm25Parameters bm25) { bm25_ = bm25; }
    // The query likelihood and InL2 parameters (mu, c) of the rankings with
    // this scratch, in place of the ranker's own.
    void setScoringModel(const ScoringModel& scoring) { scoring_ = scoring; }

    // How many rows the last ranking with this scratch scored above 0 (of
    // which it returned the best k): the matching documents, for a count;
    // kUnknownMatches when that ranking skipped rows it could rule out.
    static constexpr size_t kUnknownMatches = static_cast<size_t>(-1);
    size_t matchedRows() const { return matched_; }

   private:
    friend class DocumentRanker;
    std::optional<Bm25Parameters> bm25_;
    std::optional<ScoringModel> scoring_;
    size_t matched_ = 0;
    ScoreAccumulators accumulators_;
  };

  // The at most `k` (positive) best rows by the dot product with `query`.
  std::vector<RankedDocument> rankByDotProduct(const SparseVector& query, int32_t k);
  std::vector<RankedDocument> rankByDotProduct(const SparseVector& query, int32_t k,
                                               Scratch& scratch) const;

  // The at most `k` (positive) best rows by BM25 for the query whose
  // processed tokens that are vocabulary terms are `terms`, in token order.
  std::vector<RankedDocument> rankByBm25(const std::vector<const TermRecord*>& terms, int32_t k);
  std::vector<RankedDocument> rankByBm25(const std::vector<const TermRecord*>& terms, int32_t k,
                                         Scratch& scratch) const;
  // The same when the caller holds k documents of other rankings (other
  // shards of one collection) that score at least `floor`: rows that score
  // below it cannot be among the k best of all and may be left out, so only
  // those of the k best rows that reach it are sure to be returned.
  std::vector<RankedDocument> rankByBm25(const std::vector<const TermRecord*>& terms, int32_t k,
                                         Scratch& scratch, double floor) const;

  // The number of rows that score above 0 by BM25 for `terms` (the count
  // matchedRows gives after a ranking that skips nothing), found from the
  // rows of the terms' postings without scoring them when every part of the
  // score is surely positive.
  size_t countBm25Matches(const std::vector<const TermRecord*>& terms, Scratch& scratch) const;

  // The at most `k` (positive) best rows by BM25 for `terms`, each term's
  // part times its weight.
  std::vector<RankedDocument> rankByWeightedBm25(const std::vector<WeightedTerm>& terms, int32_t k);
  std::vector<RankedDocument> rankByWeightedBm25(const std::vector<WeightedTerm>& terms, int32_t k,
                                                 Scratch& scratch) const;

  // The at most `k` best rows by `kind` (not the dot product) for `terms`,
  // each term's part times its weight; BM25 ranks as rankByWeightedBm25.
  std::vector<RankedDocument> rankByModel(ScoringModel::Kind kind,
                                          const std::vector<WeightedTerm>& terms, int32_t k,
                                          Scratch& scratch) const;

  // The ranker's own scratch, which the calls without one use.
  Scratch& scratch() { return scratch_; }

  // The BM25 parameters of later rankings.
  void setBm25Parameters(Bm25Parameters bm25) { bm25_ = bm25; }
  // The query likelihood and InL2 parameters (mu, c) of later rankings.
  void setScoringModel(const ScoringModel& scoring) { scoring_ = scoring; }

  // Mean sum of counts over the non-empty rows (0 without rows).
  double averageDocumentLength() const { return average_document_length_; }
  // The sum of the counts of row `row` (0 .. DocTermMatrix::kMatrixRows - 1).
  int64_t documentLength(int32_t row) const { return lengths_.of(row); }
  // N, the model's line count.
  int32_t documentCount() const { return document_count_; }

  // The summed lengths (sums of counts) of the non-empty rows of `model`
  // and their number: what the mean length is formed from.
  struct RowLengths {
    double lengthSum = 0.0;
    int64_t nonEmptyRows = 0;
  };
  static RowLengths measureRows(const DocTermMatrix& model);

  // The same for the rows of a postings file.
  static RowLengths measureRows(const PostingsFile& postings);

  // BM25 takes `length` as the mean row length instead of the model's own
  // (the mean over a whole collection of which the model is a shard).
  void setAverageDocumentLength(double length) { average_document_length_ = length; }

  // The postings ranked from.
  const PostingsFile& postings() const { return *postings_; }
  // The docno of `row`, "" when it has none.
  std::string_view docnoOf(int32_t row) const { return postings_->docno(row); }

  // Has BM25 rankings of single-term tokens score every row through the
  // plain per-term path (true), or accumulate or skip as above: the
  // rankings stay the same; tests compare them.
  void setExhaustive(bool exhaustive) { exhaustive_ = exhaustive; }

  // BM25 rankings of single-term tokens whose postings number at most
  // `postings` in all score every row a term at a time; longer ones skip.
  // Both give the same ranking; tests force the one or the other.
  static constexpr uint64_t kAccumulateLimit = 1 << 16;
  void setAccumulateLimit(uint64_t postings) { accumulate_limit_ = postings; }

 private:
  // The BM25 scorer of a ranking with `scratch`: its parameters, else the
  // ranker's.
  Bm25Scorer bm25ScorerFor(const Scratch& scratch) const;
  // The query likelihood and InL2 parameters of a ranking with `scratch`.
  const ScoringModel& scoringFor(const Scratch& scratch) const;
  // Adds the BM25 part of every token of `terms` to its rows' scores in
  // `scratch`, a token at a time, in token order.
  void addBm25Tokens(const std::vector<const TermRecord*>& terms, const Bm25Scorer& scorer,
                     Scratch& scratch) const;
  // The best `k` rows of the scores in `scratch` (any sign with `anySign`),
  // keeping the count of matches there.
  std::vector<RankedDocument> takeBest(int32_t k, Scratch& scratch, bool anySign = false) const;
  // The BM25 ranking of `terms` (whose postings are `postings`) that scores
  // every row a term at a time, leaves out scores below `floor` and keeps
  // the count of matches in `scratch`: fewer steps per posting, so faster
  // where there is little to skip.
  std::vector<RankedDocument> rankByBm25Accumulating(
      const std::vector<const TermRecord*>& terms,
      const std::vector<std::optional<PostingsFile::Term>>& postings, int32_t k,
      const Bm25Scorer& scorer, double floor, Scratch& scratch) const;
  // Query likelihood and InL2 over weighted terms.
  std::vector<RankedDocument> rankByDirichlet(const std::vector<WeightedTerm>& terms, int32_t k,
                                              Scratch& scratch) const;
  std::vector<RankedDocument> rankByDfr(const std::vector<WeightedTerm>& terms, int32_t k,
                                        Scratch& scratch) const;
  void measure();

  std::shared_ptr<const PostingsFile> postings_;
  RowLengthTable lengths_;
  double average_document_length_ = 0.0;
  double collection_length_ = 0.0;  // the summed length of all rows
  int32_t document_count_;
  Bm25Parameters bm25_;
  ScoringModel scoring_;
  bool exhaustive_ = false;
  uint64_t accumulate_limit_ = kAccumulateLimit;

  // The scratch of the calls without one.
  Scratch scratch_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_DOCUMENT_RANKER_H_
