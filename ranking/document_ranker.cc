/*
 * Ranks rows by summing per-term score parts into accumulators indexed by row, then drawing the k
 * best. Both constructors end in measure(), which must run before a ranking because the scorers
 * read the lengths it sets. The running sums live in a Scratch, and a TermAtATime is a short-lived
 * walk over them, so one function can add parts and another can take the result through a new
 * walk. Single-term BM25 may instead go through MaxScoreRanking, which is not given the
 * accumulators. Rankings that share a Scratch must run one after the other.
 */
#include "ranking/document_ranker.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "index-binary/postings_image.h"
#include "ranking/dfr_scorer.h"
#include "ranking/dirichlet_scorer.h"
#include "ranking/max_score_ranking.h"
#include "ranking/term_at_a_time.h"

namespace toolchain {

namespace {

// A negative depth becomes 0. Cast directly, -1 would wrap to the largest size_t and ask for an
// unbounded ranking.
size_t depthOf(int32_t k) { return static_cast<size_t>(std::max(k, 0)); }

}  // namespace

DocumentRanker::DocumentRanker(const DocTermMatrix& model, int32_t documentCount,
                               const std::vector<std::string>& docnos, Bm25Parameters bm25)
    : postings_(PostingsFile::fromImage(
          buildPostingsImage(model, documentCount, docnos, PostingsIdentity()), "(model)")),
      document_count_(documentCount),
      bm25_(bm25) {
  measure();
}

DocumentRanker::DocumentRanker(std::shared_ptr<const PostingsFile> postings, int32_t documentCount,
                               Bm25Parameters bm25)
    : postings_(std::move(postings)), document_count_(documentCount), bm25_(bm25) {
  measure();
}

// Reads everything from postings_, so both constructors get their lengths the same way. Row
// lengths 3, 1 and 4 give a collection length of 8 and a mean of 8/3.
void DocumentRanker::measure() {
  lengths_ = RowLengthTable(*postings_);
  const RowLengths lengths = measureRows(*postings_);
  collection_length_ = lengths.lengthSum;
  // Without non-empty rows the mean keeps its initial 0.0 instead of becoming 0/0.
  if (lengths.nonEmptyRows > 0) {
    average_document_length_ = lengths.lengthSum / static_cast<double>(lengths.nonEmptyRows);
  }
}

DocumentRanker::RowLengths DocumentRanker::measureRows(const DocTermMatrix& model) {
  RowLengths lengths;
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    const SparseVector& row = model.row(r);
    if (row.empty()) continue;
    // Summed in 64 bits, since three counts of 2,000,000,000 already exceed 32.
    int64_t length = 0;
    row.visitEntries([&](const VectorEntry& entry) { length += entry.count; });
    lengths.lengthSum += static_cast<double>(length);
    ++lengths.nonEmptyRows;
  }
  return lengths;
}

// The postings carry both totals in their summary, so no row is visited here.
DocumentRanker::RowLengths DocumentRanker::measureRows(const PostingsFile& postings) {
  return RowLengths{postings.summary().lengthSum, postings.summary().nonEmptyRows};
}

// A scratch's parameters replace k1 and b together. N and the mean length come from the ranker
// either way, so setAverageDocumentLength also reaches queries that bring their own parameters.
Bm25Scorer DocumentRanker::bm25ScorerFor(const Scratch& scratch) const {
  return Bm25Scorer(scratch.bm25_.has_value() ? *scratch.bm25_ : bm25_,
                    static_cast<double>(document_count_), average_document_length_);
}

// The reference points into the scratch or the ranker, so it must not outlive them.
const ScoringModel& DocumentRanker::scoringFor(const Scratch& scratch) const {
  return scratch.scoring_.has_value() ? *scratch.scoring_ : scoring_;
}

// Leaves the sums in the scratch; the caller must follow with takeBest. A repeated token is added
// again, which is how its occurrences count.
void DocumentRanker::addBm25Tokens(const std::vector<const TermRecord*>& terms,
                                   const Bm25Scorer& scorer, Scratch& scratch) const {
  TermAtATime walk(*postings_, lengths_, scratch.accumulators_);
  for (const TermRecord* term : terms) {
    const std::optional<PostingsFile::Term> postings = postings_->findTerm(term->termId);
    if (!postings.has_value()) continue;
    // A weight of 1 leaves every part as it is.
    walk.addParts(*postings, scorer, scorer.term(static_cast<double>(term->documentFrequency)),
                  1.0);
  }
}

// Continues from the sums an earlier walk left in this scratch. With k 0 the ranking is empty but
// the count of matches is still stored.
std::vector<RankedDocument> DocumentRanker::takeBest(int32_t k, Scratch& scratch,
                                                     bool anySign) const {
  TermAtATime walk(*postings_, lengths_, scratch.accumulators_);
  return walk.takeBest(depthOf(k), anySign, false, scratch.matched_);
}

std::vector<RankedDocument> DocumentRanker::rankByDotProduct(const SparseVector& query, int32_t k) {
  // Uses the ranker's own scratch, so two such calls on one ranker must not overlap.
  return rankByDotProduct(query, k, scratch_);
}

std::vector<RankedDocument> DocumentRanker::rankByDotProduct(const SparseVector& query, int32_t k,
                                                             Scratch& scratch) const {
  TermAtATime walk(*postings_, lengths_, scratch.accumulators_);
  // Query entries come in ascending term order, so each row's sum is formed
  // in the order a per-row dot product would form it.
  query.visitEntries([&](const VectorEntry& entry) {
    const std::optional<PostingsFile::Term> postings = postings_->findTerm(entry.termId);
    if (postings.has_value()) walk.addProducts(*postings, entry.weight);
  });
  return walk.takeBest(depthOf(k), false, true, scratch.matched_);
}

std::vector<RankedDocument> DocumentRanker::rankByBm25(const std::vector<const TermRecord*>& terms,
                                                       int32_t k) {
  return rankByBm25(terms, k, scratch_);
}

std::vector<RankedDocument> DocumentRanker::rankByBm25(const std::vector<const TermRecord*>& terms,
                                                       int32_t k, Scratch& scratch) const {
  // A floor of minus infinity rules out no score.
  return rankByBm25(terms, k, scratch, -std::numeric_limits<double>::infinity());
}

std::vector<RankedDocument> DocumentRanker::rankByBm25(const std::vector<const TermRecord*>& terms,
                                                       int32_t k, Scratch& scratch,
                                                       double floor) const {
  const Bm25Scorer scorer = bm25ScorerFor(scratch);
  // This path does not apply the floor, so rows below it may be returned too, which the contract
  // permits.
  if (exhaustive_) {
    addBm25Tokens(terms, scorer, scratch);
    return takeBest(k, scratch);
  }
  // Kept parallel to terms: postings[i] belongs to terms[i] and stays empty when the index lacks
  // the term.
  MaxScoreRanking::TermPostings postings(terms.size());
  uint64_t total = 0;
  for (size_t i = 0; i < terms.size(); ++i) {
    postings[i] = postings_->findTerm(terms[i]->termId);
    // A token given twice counts its postings twice, as accumulating would walk them twice.
    if (postings[i].has_value()) total += postings[i]->entry.postingCount;
  }
  // At the default limit, 65,536 postings still accumulate and 65,537 try skipping.
  if (total > accumulate_limit_) {
    std::optional<std::vector<RankedDocument>> ranked =
        MaxScoreRanking(*postings_, lengths_, scorer).rank(terms, postings, k, floor);
    // An empty result means no ranking was made this way; accumulating then answers from the
    // postings already looked up.
    if (ranked.has_value()) {
      scratch.matched_ = Scratch::kUnknownMatches;
      return std::move(*ranked);
    }
  }
  return rankByBm25Accumulating(terms, postings, k, scorer, floor, scratch);
}

std::vector<RankedDocument> DocumentRanker::rankByBm25Accumulating(
    const std::vector<const TermRecord*>& terms,
    const std::vector<std::optional<PostingsFile::Term>>& postings, int32_t k,
    const Bm25Scorer& scorer, double floor, Scratch& scratch) const {
  TermAtATime walk(*postings_, lengths_, scratch.accumulators_);
  // Each token's parts are added to its rows' scores in token order, as the
  // exhaustive ranking adds them, so the scores are the same.
  for (size_t i = 0; i < terms.size(); ++i) {
    if (!postings[i].has_value()) continue;
    walk.addParts(*postings[i], scorer,
                  scorer.term(static_cast<double>(terms[i]->documentFrequency)), 1.0);
  }
  return walk.takeBestAbove(depthOf(k), floor, scratch.matched_);
}

// Counts the union of the terms' rows when positive parts are certain, and otherwise scores in
// full. The quick way leaves scratch.matched_ as the last ranking set it.
size_t DocumentRanker::countBm25Matches(const std::vector<const TermRecord*>& terms,
                                        Scratch& scratch) const {
  const Bm25Scorer scorer = bm25ScorerFor(scratch);
  // Every part is positive where the bounds hold and every count is at
  // least 1: a row then matches when it holds any of the terms.
  bool positive = scorer.boundsHold();
  std::vector<PostingsFile::Term> postings;
  for (const TermRecord* record : terms) {
    if (!positive) break;
    const std::optional<PostingsFile::Term> term = postings_->findTerm(record->termId);
    if (!term.has_value() || term->blockCount == 0) continue;
    // A single count below 1 ends the quick way, because that part might not be positive.
    if (postings_->statistics(*term).minCount < 1) positive = false;
    // A repeated term holds the same rows, so walking it again could add no match.
    const bool repeated = std::any_of(postings.begin(), postings.end(), [&](const auto& other) {
      return other.entry.termId == term->entry.termId;
    });
    if (!repeated) postings.push_back(*term);
  }
  if (!positive) {
    addBm25Tokens(terms, scorer, scratch);
    // Called for the count it stores in the scratch; the ranking itself is empty.
    takeBest(0, scratch);
    return scratch.matched_;
  }
  TermAtATime walk(*postings_, lengths_, scratch.accumulators_);
  for (const PostingsFile::Term& term : postings) walk.touchRows(term);
  return walk.forgetTouched();
}

std::vector<RankedDocument> DocumentRanker::rankByWeightedBm25(
    const std::vector<WeightedTerm>& terms, int32_t k) {
  return rankByWeightedBm25(terms, k, scratch_);
}

std::vector<RankedDocument> DocumentRanker::rankByWeightedBm25(
    const std::vector<WeightedTerm>& terms, int32_t k, Scratch& scratch) const {
  const Bm25Scorer scorer = bm25ScorerFor(scratch);
  TermAtATime walk(*postings_, lengths_, scratch.accumulators_);
  for (const WeightedTerm& term : terms) {
    const std::optional<PostingsFile::Term> postings = postings_->findTerm(term.term->termId);
    if (!postings.has_value()) continue;
    // The weight scales the whole part, so a negative one can pull a row's sum to 0 or below, and
    // takeBest then leaves that row out.
    walk.addParts(*postings, scorer, scorer.term(static_cast<double>(term.term->documentFrequency)),
                  term.weight);
  }
  return takeBest(k, scratch);
}

std::vector<RankedDocument> DocumentRanker::rankByDirichlet(const std::vector<WeightedTerm>& terms,
                                                            int32_t k, Scratch& scratch) const {
  // The summed length comes from measure(), so setAverageDocumentLength does not affect these
  // scores.
  const DirichletScorer scorer(scoringFor(scratch).mu, collection_length_);
  TermAtATime walk(*postings_, lengths_, scratch.accumulators_);
  double weightSum = 0.0;
  for (const WeightedTerm& term : terms) {
    // Added before the lookup so that a term without postings still counts in W. With mu 2, such a
    // term of weight 1 lowers a row of length 3 by ln(5/2), about 0.916.
    weightSum += term.weight;
    const std::optional<PostingsFile::Term> postings = postings_->findTerm(term.term->termId);
    if (!postings.has_value()) continue;
    // The term's collection frequency, summed in row order.
    double collectionCount = 0.0;
    // Needs its own pass before addParts, since a part depends on the term's complete count.
    TermAtATime::forEachPosting(*postings_, *postings, [&](int32_t, int32_t count, float) {
      collectionCount += static_cast<double>(count);
    });
    walk.addParts(*postings, scorer, DirichletScorer::Term{collectionCount}, term.weight);
  }
  // The smoothing of every query term depends on the row's length alone; it
  // is added after the terms' parts.
  walk.addToTouched([&](int32_t row) {
    // For weights summing to 2, mu 2 and length 3 this is 2 * ln(2/5), about -1.833.
    return weightSum * scorer.lengthPart(static_cast<double>(lengths_.of(row)));
  });
  // Scores of any sign are kept: term parts of 1.299 and smoothing of -1.833 give -0.533, yet the
  // row holds a query term and must be listed.
  return takeBest(k, scratch, true);
}

std::vector<RankedDocument> DocumentRanker::rankByDfr(const std::vector<WeightedTerm>& terms,
                                                      int32_t k, Scratch& scratch) const {
  const DfrScorer scorer(scoringFor(scratch).c, static_cast<double>(document_count_),
                         average_document_length_);
  TermAtATime walk(*postings_, lengths_, scratch.accumulators_);
  for (const WeightedTerm& term : terms) {
    const std::optional<PostingsFile::Term> postings = postings_->findTerm(term.term->termId);
    if (!postings.has_value()) continue;
    // Depends on the term alone, so it is computed once here and not for each posting.
    const DfrScorer::Term prepared{
        scorer.informativeness(static_cast<double>(term.term->documentFrequency))};
    walk.addParts(*postings, scorer, prepared, term.weight);
  }
  return takeBest(k, scratch);
}

// The kind argument alone picks the formula; the kind inside a stored ScoringModel is not
// consulted, just its mu or c.
std::vector<RankedDocument> DocumentRanker::rankByModel(ScoringModel::Kind kind,
                                                        const std::vector<WeightedTerm>& terms,
                                                        int32_t k, Scratch& scratch) const {
  switch (kind) {
    case ScoringModel::Kind::kDirichlet:
      return rankByDirichlet(terms, k, scratch);
    case ScoringModel::Kind::kDfr:
      return rankByDfr(terms, k, scratch);
    case ScoringModel::Kind::kBm25:
    // The dot product has no weighted-term form here, so this kind also ends in weighted BM25.
    case ScoringModel::Kind::kDotProduct:
      break;
  }
  return rankByWeightedBm25(terms, k, scratch);
}

}  // namespace toolchain
