#include "retrieval/document_ranker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "index-store/postings_image.h"
#include "retrieval/dfr_scorer.h"
#include "retrieval/dirichlet_scorer.h"

namespace toolchain {

namespace {

using postings_layout::Block;
using postings_layout::kBlockPostings;

// One BM25 part; the ranker forms every part through this one expression.
double bm25Part(double idf, double tf, double dl, double k1, double b, double averageLength) {
  // With k1 0 the fraction becomes tf / tf, so the part is just idf. A longer row raises the
  // denominator and lowers the part, unless b or k1 is 0.
  return idf * tf * (k1 + 1.0) / (tf + k1 * (1.0 - b + b * dl / averageLength));
}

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

void DocumentRanker::measure() {
  std::vector<int64_t> rowLengths(DocTermMatrix::kMatrixRows, 0);
  bool narrow = true;
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    const int64_t length = postings_->rowLength(r);
    rowLengths[static_cast<size_t>(r)] = length;
    narrow = narrow && length >= 0 && length <= std::numeric_limits<uint32_t>::max();
  }
  if (narrow) {
    lengths_.assign(rowLengths.begin(), rowLengths.end());
  } else {
    wide_lengths_ = std::move(rowLengths);
  }
  const RowLengths lengths = measureRows(*postings_);
  collection_length_ = lengths.lengthSum;
  if (lengths.nonEmptyRows > 0) {
    average_document_length_ = lengths.lengthSum / static_cast<double>(lengths.nonEmptyRows);
  }
}

DocumentRanker::RowLengths DocumentRanker::measureRows(const DocTermMatrix& model) {
  RowLengths lengths;
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    const SparseVector& row = model.row(r);
    if (row.empty()) continue;
    int64_t length = 0;
    row.visitEntries([&](const VectorEntry& entry) { length += entry.count; });
    lengths.lengthSum += static_cast<double>(length);
    ++lengths.nonEmptyRows;
  }
  return lengths;
}

// Takes the totals from the postings summary, so no rows are visited.
DocumentRanker::RowLengths DocumentRanker::measureRows(const PostingsFile& postings) {
  return RowLengths{postings.summary().lengthSum, postings.summary().nonEmptyRows};
}

template <typename Visit>
void DocumentRanker::visitPostings(int32_t termId, Visit visit) const {
  const std::optional<PostingsFile::Term> term = postings_->findTerm(termId);
  // A term without postings is not an error: it visits nothing and adds nothing to any score.
  if (!term.has_value()) return;
  int32_t rows[kBlockPostings];
  int32_t counts[kBlockPostings];
  float weights[kBlockPostings];
  for (uint32_t b = 0; b < term->blockCount; ++b) {
    const Block block = postings_->block(*term, b);
    postings_->decodeBlock(*term, block, rows, counts, weights);
    // Only the first block.postings slots belong to this block; the rest of the buffers may be
    // stale or unset.
    for (uint32_t i = 0; i < block.postings; ++i) visit(rows[i], counts[i], weights[i]);
  }
}

bool DocumentRanker::better(const RankedDocument& a, const RankedDocument& b) const {
  // Scores are compared exactly, without a tolerance. Callers drop non-finite scores first, so NaN
  // cannot upset the ordering that the sorts and the heap need.
  if (a.score != b.score) return a.score > b.score;
  const int order = docnoOf(a.row).compare(docnoOf(b.row));
  // A larger docno goes first: "doc9" precedes "doc10" because '9' is above '1'. The row number
  // settles equal docnos, so two different rows never compare as equal.
  return order != 0 ? order > 0 : a.row < b.row;
}

void DocumentRanker::offer(std::vector<RankedDocument>& best, size_t k,
                           const RankedDocument& document) const {
  auto worse = [this](const RankedDocument& x, const RankedDocument& y) { return better(x, y); };
  if (best.size() < k) {
    best.push_back(document);
    std::push_heap(best.begin(), best.end(), worse);
  } else if (better(document, best.front())) {
    std::pop_heap(best.begin(), best.end(), worse);
    best.back() = document;
    std::push_heap(best.begin(), best.end(), worse);
  }
}

void DocumentRanker::prepare(Scratch& scratch) {
  // Only a new scratch is filled. Later queries rely on takeBest having put every touched row back
  // to zero, so a ranking that adds scores must end in takeBest.
  if (!scratch.touched_flags.empty()) return;
  scratch.dot_scores.assign(DocTermMatrix::kMatrixRows, 0.0f);
  scratch.bm25_scores.assign(DocTermMatrix::kMatrixRows, 0.0);
  scratch.touched_flags.assign(DocTermMatrix::kMatrixRows, 0);
}

void DocumentRanker::touch(Scratch& scratch, int32_t row) {
  char& flag = scratch.touched_flags[static_cast<size_t>(row)];
  // The flag keeps a row from being listed twice when several terms hit it. The score could not
  // serve as the mark, since parts may be zero or cancel out.
  if (flag == 0) {
    flag = 1;
    scratch.touched.push_back(row);
  }
}

template <typename Score>
std::vector<DocumentRanker::RankedDocument> DocumentRanker::takeBest(int32_t k, Scratch& scratch,
                                                                     Score scoreOf,
                                                                     bool anySign) const {
  std::vector<RankedDocument> ranked;
  for (int32_t row : scratch.touched) {
    // The score has to be read before the resets below, because scoreOf reads the same
    // accumulators.
    const double score = scoreOf(row);
    if ((anySign || score > 0.0) && std::isfinite(score)) {
      ranked.push_back(RankedDocument{row, score});
    }
    scratch.touched_flags[static_cast<size_t>(row)] = 0;
    scratch.dot_scores[static_cast<size_t>(row)] = 0.0f;
    scratch.bm25_scores[static_cast<size_t>(row)] = 0.0;
  }
  scratch.touched.clear();
  // Counted before the cut to k, so matchedRows reports all rows that passed the filter.
  scratch.matched_ = ranked.size();
  auto order = [this](const RankedDocument& a, const RankedDocument& b) { return better(a, b); };
  // A negative k counts as 0 and a k beyond the number of matches returns them all.
  const size_t keep = std::min(ranked.size(), static_cast<size_t>(std::max(k, 0)));
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep),
                    ranked.end(), order);
  ranked.resize(keep);
  return ranked;
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByDotProduct(
    const SparseVector& query, int32_t k) {
  // Uses the ranker's own scratch, so calls of this form must not overlap on one ranker.
  return rankByDotProduct(query, k, scratch_);
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByDotProduct(
    const SparseVector& query, int32_t k, Scratch& scratch) const {
  prepare(scratch);
  // Query entries come in ascending term order, so each row's sum is formed
  // in the order a per-row dot product would form it.
  query.visitEntries([&](const VectorEntry& entry) {
    visitPostings(entry.termId, [&](int32_t row, int32_t, float weight) {
      float& score = scratch.dot_scores[static_cast<size_t>(row)];
      const float product = entry.weight * weight;
      score = score + product;
      // The row is touched even if its sum is zero or negative; takeBest drops it then but still
      // resets it.
      touch(scratch, row);
    });
  });
  return takeBest(k, scratch, [&](int32_t row) {
    return static_cast<double>(scratch.dot_scores[static_cast<size_t>(row)]);
  });
}

void DocumentRanker::addBm25Parts(const TermRecord& term, double weight, Scratch& scratch) const {
  const double n = static_cast<double>(document_count_);
  const double df = std::clamp(static_cast<double>(term.documentFrequency), 0.0, n);
  const double idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
  const Bm25Parameters& bm25 = scratch.bm25_.has_value() ? *scratch.bm25_ : bm25_;
  const double k1 = bm25.k1;
  const double b = bm25.b;
  visitPostings(term.termId, [&](int32_t row, int32_t count, float) {
    const double tf = static_cast<double>(count);
    const double dl = static_cast<double>(documentLength(row));
    const double part = bm25Part(idf, tf, dl, k1, b, average_document_length_);
    scratch.bm25_scores[static_cast<size_t>(row)] += weight * part;
    touch(scratch, row);
  });
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByBm25(
    const std::vector<const TermRecord*>& terms, int32_t k) {
  return rankByBm25(terms, k, scratch_);
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByBm25(
    const std::vector<const TermRecord*>& terms, int32_t k, Scratch& scratch) const {
  return rankByBm25(terms, k, scratch, -std::numeric_limits<double>::infinity());
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByBm25(
    const std::vector<const TermRecord*>& terms, int32_t k, Scratch& scratch, double floor) const {
  if (exhaustive_) {
    prepare(scratch);
    // A weight of 1 leaves every part as it is.
    for (const TermRecord* term : terms) addBm25Parts(*term, 1.0, scratch);
    return takeBest(k, scratch,
                    [&](int32_t row) { return scratch.bm25_scores[static_cast<size_t>(row)]; });
  }
  const Bm25Parameters& bm25 = scratch.bm25_.has_value() ? *scratch.bm25_ : bm25_;
  TermPostings postings(terms.size());
  uint64_t total = 0;
  for (size_t i = 0; i < terms.size(); ++i) {
    postings[i] = postings_->findTerm(terms[i]->termId);
    if (postings[i].has_value()) total += postings[i]->entry.postingCount;
  }
  if (total > accumulate_limit_) {
    std::optional<std::vector<RankedDocument>> ranked =
        rankByBm25Skipping(terms, postings, k, bm25, floor);
    if (ranked.has_value()) {
      scratch.matched_ = Scratch::kUnknownMatches;
      return std::move(*ranked);
    }
  }
  return rankByBm25Accumulating(terms, postings, k, bm25, floor, scratch);
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByBm25Accumulating(
    const std::vector<const TermRecord*>& terms, const TermPostings& postings, int32_t k,
    const Bm25Parameters& bm25, double floor, Scratch& scratch) const {
  prepare(scratch);
  const double n = static_cast<double>(document_count_);
  const double k1 = bm25.k1;
  const double b = bm25.b;
  const double average = average_document_length_;
  double* scores = scratch.bm25_scores.data();
  char* flags = scratch.touched_flags.data();
  std::vector<int32_t>& touched = scratch.touched;
  int32_t rows[kBlockPostings];
  int32_t counts[kBlockPostings];
  float weights[kBlockPostings];
  // Each token's parts are added to its rows' scores in token order, as the
  // exhaustive ranking adds them, so the scores are the same.
  for (size_t i = 0; i < terms.size(); ++i) {
    const std::optional<PostingsFile::Term>& term = postings[i];
    if (!term.has_value()) continue;
    const double df = std::clamp(static_cast<double>(terms[i]->documentFrequency), 0.0, n);
    const double idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
    for (uint32_t blockIndex = 0; blockIndex < term->blockCount; ++blockIndex) {
      const Block block = postings_->blockToDecode(*term, blockIndex);
      postings_->decodeBlock(*term, block, rows, counts, weights);
      for (uint32_t p = 0; p < block.postings; ++p) {
        const size_t row = static_cast<size_t>(rows[p]);
        const double part = bm25Part(idf, static_cast<double>(counts[p]),
                                     static_cast<double>(documentLength(rows[p])), k1, b, average);
        if (flags[row] == 0) {
          flags[row] = 1;
          touched.push_back(rows[p]);
        }
        scores[row] += 1.0 * part;
      }
    }
  }
  std::vector<RankedDocument> best;
  auto worse = [this](const RankedDocument& x, const RankedDocument& y) { return better(x, y); };
  size_t matched = 0;
  const size_t keep = static_cast<size_t>(std::max(k, 0));
  for (int32_t row : touched) {
    const double score = scores[static_cast<size_t>(row)];
    scores[static_cast<size_t>(row)] = 0.0;
    flags[static_cast<size_t>(row)] = 0;
    if (!(score > 0.0 && std::isfinite(score))) continue;
    ++matched;
    if (score < floor || keep == 0) continue;
    // Below the k-th held: out without comparing docnos.
    if (best.size() == keep && score < best.front().score) continue;
    offer(best, keep, RankedDocument{row, score});
  }
  touched.clear();
  scratch.matched_ = matched;
  std::sort_heap(best.begin(), best.end(), worse);
  return best;
}

size_t DocumentRanker::countBm25Matches(const std::vector<const TermRecord*>& terms,
                                        Scratch& scratch) const {
  const Bm25Parameters& bm25 = scratch.bm25_.has_value() ? *scratch.bm25_ : bm25_;
  // Every part is positive where the bounds hold and every count is at
  // least 1: a row then matches when it holds any of the terms.
  bool positive = boundsHold(bm25);
  std::vector<PostingsFile::Term> postings;
  for (const TermRecord* record : terms) {
    if (!positive) break;
    const std::optional<PostingsFile::Term> term = postings_->findTerm(record->termId);
    if (!term.has_value() || term->blockCount == 0) continue;
    if (postings_->statistics(*term).minCount < 1) positive = false;
    const bool repeated = std::any_of(postings.begin(), postings.end(), [&](const auto& other) {
      return other.entry.termId == term->entry.termId;
    });
    if (!repeated) postings.push_back(*term);
  }
  prepare(scratch);
  if (!positive) {
    for (const TermRecord* term : terms) addBm25Parts(*term, 1.0, scratch);
    takeBest(0, scratch,
             [&](int32_t row) { return scratch.bm25_scores[static_cast<size_t>(row)]; });
    return scratch.matched_;
  }
  int32_t rows[kBlockPostings];
  int32_t counts[kBlockPostings];
  float weights[kBlockPostings];
  for (const PostingsFile::Term& term : postings) {
    for (uint32_t b = 0; b < term.blockCount; ++b) {
      const Block block = postings_->block(term, b);
      postings_->decodeBlock(term, block, rows, counts, weights);
      for (uint32_t i = 0; i < block.postings; ++i) touch(scratch, rows[i]);
    }
  }
  const size_t matched = scratch.touched.size();
  for (int32_t row : scratch.touched) scratch.touched_flags[static_cast<size_t>(row)] = 0;
  scratch.touched.clear();
  return matched;
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByWeightedBm25(
    const std::vector<WeightedTerm>& terms, int32_t k) {
  return rankByWeightedBm25(terms, k, scratch_);
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByWeightedBm25(
    const std::vector<WeightedTerm>& terms, int32_t k, Scratch& scratch) const {
  prepare(scratch);
  for (const WeightedTerm& term : terms) addBm25Parts(*term.term, term.weight, scratch);
  return takeBest(k, scratch,
                  [&](int32_t row) { return scratch.bm25_scores[static_cast<size_t>(row)]; });
}

void DocumentRanker::addDirichletParts(const TermRecord& term, double weight,
                                       Scratch& scratch) const {
  // The term's collection frequency, summed in row order.
  double collectionCount = 0.0;
  // A first pass over the postings is needed because each row's part depends on the term's count
  // over the whole collection.
  visitPostings(term.termId, [&](int32_t, int32_t count, float) {
    collectionCount += static_cast<double>(count);
  });
  const ScoringModel& scoring = scratch.scoring_.has_value() ? *scratch.scoring_ : scoring_;
  const DirichletScorer scorer(scoring.mu, collection_length_);
  visitPostings(term.termId, [&](int32_t row, int32_t count, float) {
    const double part = scorer.termPart(static_cast<double>(count), collectionCount);
    // The BM25 accumulators serve the other models too, so takeBest resets them all in the same
    // way.
    scratch.bm25_scores[static_cast<size_t>(row)] += weight * part;
    touch(scratch, row);
  });
}

void DocumentRanker::addDfrParts(const TermRecord& term, double weight, Scratch& scratch) const {
  const ScoringModel& scoring = scratch.scoring_.has_value() ? *scratch.scoring_ : scoring_;
  const DfrScorer scorer(scoring.c, static_cast<double>(document_count_), average_document_length_);
  const double informativeness =
      scorer.informativeness(static_cast<double>(term.documentFrequency));
  visitPostings(term.termId, [&](int32_t row, int32_t count, float) {
    const double dl = static_cast<double>(documentLength(row));
    const double part = scorer.termPart(static_cast<double>(count), dl, informativeness);
    scratch.bm25_scores[static_cast<size_t>(row)] += weight * part;
    touch(scratch, row);
  });
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByModel(
    ScoringModel::Kind kind, const std::vector<WeightedTerm>& terms, int32_t k,
    Scratch& scratch) const {
  if (kind != ScoringModel::Kind::kDirichlet && kind != ScoringModel::Kind::kDfr) {
    return rankByWeightedBm25(terms, k, scratch);
  }
  prepare(scratch);
  const bool dirichlet = kind == ScoringModel::Kind::kDirichlet;
  double weightSum = 0.0;
  for (const WeightedTerm& term : terms) {
    if (dirichlet) {
      addDirichletParts(*term.term, term.weight, scratch);
    } else {
      addDfrParts(*term.term, term.weight, scratch);
    }
    weightSum += term.weight;
  }
  if (dirichlet) {
    // The smoothing of every query term depends on the row's length alone;
    // it is added after the terms' parts.
    const ScoringModel& scoring = scratch.scoring_.has_value() ? *scratch.scoring_ : scoring_;
    const DirichletScorer scorer(scoring.mu, collection_length_);
    for (int32_t row : scratch.touched) {
      const double dl = static_cast<double>(documentLength(row));
      scratch.bm25_scores[static_cast<size_t>(row)] += weightSum * scorer.lengthPart(dl);
    }
  }
  return takeBest(
      k, scratch, [&](int32_t row) { return scratch.bm25_scores[static_cast<size_t>(row)]; },
      dirichlet);
}

namespace {

// A token's walk through its term's postings, a block at a time; a block is
// decoded only when a document in it is scored.
struct Cursor {
  PostingsFile::Term term;
  double idf = 0.0;
  double bound = 0.0;  // no part of this term exceeds it
  uint32_t block = 0;
  Block entry{};
  // No part in the current block exceeds blockBound, once known.
  bool blockBoundKnown = false;
  double blockBound = 0.0;
  bool decoded = false;
  uint32_t position = 0;
  // The decoded block: each posting's row, count and weight, and the BM25
  // part of the posting, formed for the whole block at once (the row lengths
  // are then fetched together rather than one document at a time).
  int32_t rows[kBlockPostings];
  int32_t counts[kBlockPostings];
  float weights[kBlockPostings];
  double parts[kBlockPostings];
};

// Above every real row, so finished cursors drop out of the minimum that picks the next row.
constexpr int32_t kNoRow = std::numeric_limits<int32_t>::max();

}  // namespace

bool DocumentRanker::boundsHold(const Bm25Parameters& bm25) const {
  const double average = average_document_length_;
  return bm25.k1 >= 0.0 && std::isfinite(bm25.k1) && bm25.b >= 0.0 && bm25.b <= 1.0 &&
         average > 0.0 && std::isfinite(average);
}

std::optional<std::vector<DocumentRanker::RankedDocument>> DocumentRanker::rankByBm25Skipping(
    const std::vector<const TermRecord*>& terms, const TermPostings& postings, int32_t k,
    const Bm25Parameters& bm25, double floor) const {
  const double k1 = bm25.k1;
  const double b = bm25.b;
  const double average = average_document_length_;
  // The bounds rest on each part rising with the count and falling with the
  // row length, which holds for counts of at least 1, lengths of at least 0
  // and these parameters; anything else is scored exhaustively.
  if (!boundsHold(bm25)) return std::nullopt;
  std::vector<RankedDocument> best;
  if (k <= 0) return best;
  const double n = static_cast<double>(document_count_);
  std::vector<Cursor> cursors;
  cursors.reserve(terms.size());
  // Token i's cursor; none when its term has no postings.
  std::vector<int32_t> cursorOf(terms.size(), -1);
  // Decodes the block `c` is at, with the parts of its postings.
  auto decode = [&](Cursor& c) {
    postings_->decodeBlock(c.term, c.entry, c.rows, c.counts, c.weights);
    for (uint32_t i = 0; i < c.entry.postings; ++i) {
      c.parts[i] = bm25Part(c.idf, static_cast<double>(c.counts[i]),
                            static_cast<double>(documentLength(c.rows[i])), k1, b, average);
    }
    c.decoded = true;
    c.position = 0;
  };
  for (size_t i = 0; i < terms.size(); ++i) {
    const std::optional<PostingsFile::Term>& term = postings[i];
    if (!term.has_value() || term->blockCount == 0) continue;
    Cursor& cursor = cursors.emplace_back();
    cursor.term = *term;
    const double df = std::clamp(static_cast<double>(terms[i]->documentFrequency), 0.0, n);
    cursor.idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
    cursor.entry = postings_->blockToDecode(cursor.term, 0);
    if (term->blockCount == 1) {
      // A term of one block is decoded at once: its bound is its largest
      // part.
      decode(cursor);
      const uint32_t count = cursor.entry.postings;
      cursor.entry.entry.firstRow = cursor.rows[0];
      cursor.entry.entry.lastRow = cursor.rows[count - 1];
      for (uint32_t p = 0; p < count; ++p) {
        if (cursor.counts[p] < 1 || documentLength(cursor.rows[p]) < 0) return std::nullopt;
        cursor.bound = std::max(cursor.bound, cursor.parts[p]);
      }
      cursor.blockBound = cursor.bound;
      cursor.blockBoundKnown = true;
    } else {
      const PostingsFile::Statistics bounds = postings_->statistics(*term);
      if (bounds.minCount < 1 || bounds.minLength < 0) return std::nullopt;
      cursor.bound = bm25Part(cursor.idf, bounds.maxCount, static_cast<double>(bounds.minLength),
                              k1, b, average);
    }
    cursorOf[i] = static_cast<int32_t>(cursors.size() - 1);
  }
  // Bounds and sums are formed in double precision like the scores; the
  // slack covers their rounding, so a document is skipped only when its
  // score is surely below the k-th.
  const double slack = 1.0 + 1e-10 + 1e-15 * static_cast<double>(terms.size());

  // Moves `c` to the first block that may hold `row` (without decoding);
  // false when none is left.
  auto reachBlock = [&](Cursor& c, int32_t row) {
    while (c.block < c.term.blockCount && c.entry.entry.lastRow < row) {
      ++c.block;
      c.decoded = false;
      c.blockBoundKnown = false;
      if (c.block < c.term.blockCount) c.entry = postings_->block(c.term, c.block);
    }
    return c.block < c.term.blockCount;
  };
  // Moves `c` to its first posting at or after `row`.
  auto seek = [&](Cursor& c, int32_t row) {
    if (!reachBlock(c, row)) return;
    if (!c.decoded) decode(c);
    while (c.rows[c.position] < row) ++c.position;
  };
  // The row of the posting `c` is at (a block's first row is that of its
  // first posting, so an undecoded block need not be decoded for it).
  auto currentRow = [&](const Cursor& c) {
    if (c.block >= c.term.blockCount) return kNoRow;
    return c.decoded ? c.rows[c.position] : c.entry.entry.firstRow;
  };
  auto blockBoundOf = [&](Cursor& c) {
    if (!c.blockBoundKnown) {
      const postings_layout::BlockEntry& entry = c.entry.entry;
      c.blockBound =
          bm25Part(c.idf, entry.maxCount, static_cast<double>(entry.minLength), k1, b, average);
      c.blockBoundKnown = true;
    }
    return c.blockBound;
  };
  // The part of the (decoded) posting `c` is at.
  auto partAt = [&](const Cursor& c) { return c.parts[c.position]; };

  // Cursors by rising bound; the first `nonEssential` of them cannot lift a
  // document to the k-th score on their own, so only documents of the others
  // are candidates.
  std::vector<size_t> order(cursors.size());
  for (size_t c = 0; c < order.size(); ++c) order[c] = c;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return cursors[x].bound < cursors[y].bound; });
  size_t nonEssential = 0;
  // Documents below `threshold` cannot make the k best: from the start when
  // the caller gives a floor, else once k documents are held, the k-th
  // score (which is never below the floor).
  bool pruning = floor > 0.0;
  double threshold = pruning ? floor : 0.0;
  auto partition = [&] {
    double sum = 0.0;
    nonEssential = 0;
    while (nonEssential < order.size()) {
      sum += cursors[order[nonEssential]].bound;
      if (!(sum * slack < threshold)) break;
      ++nonEssential;
    }
  };
  auto worse = [this](const RankedDocument& x, const RankedDocument& y) { return better(x, y); };
  if (pruning) partition();

  for (;;) {
    int32_t row = kNoRow;
    for (size_t e = nonEssential; e < order.size(); ++e) {
      row = std::min(row, currentRow(cursors[order[e]]));
    }
    if (row == kNoRow) break;
    if (pruning) {
      // No row from `row` to `last` scores above the bounds of the blocks
      // that may hold it: when they fall short, those rows are passed over
      // without decoding their blocks.
      int32_t last = kNoRow;
      double bound = 0.0;
      for (size_t e = nonEssential; e < order.size(); ++e) {
        Cursor& c = cursors[order[e]];
        if (c.block >= c.term.blockCount) continue;
        bound += blockBoundOf(c);
        last = std::min(last, c.entry.entry.lastRow);
      }
      for (size_t e = 0; e < nonEssential; ++e) {
        Cursor& c = cursors[order[e]];
        if (!reachBlock(c, row)) continue;
        if (c.entry.entry.firstRow <= row) {
          bound += blockBoundOf(c);
          last = std::min(last, c.entry.entry.lastRow);
        } else {
          last = std::min(last, c.entry.entry.firstRow - 1);
        }
      }
      if (bound * slack < threshold) {
        for (size_t e = nonEssential; e < order.size(); ++e) seek(cursors[order[e]], last + 1);
        continue;
      }
    }
    bool candidate = !pruning;
    if (!candidate) {
      double bound = 0.0;
      for (size_t e = nonEssential; e < order.size(); ++e) {
        Cursor& c = cursors[order[e]];
        if (currentRow(c) != row) continue;
        seek(c, row);
        bound += partAt(c);
      }
      for (size_t e = 0; e < nonEssential && bound * slack < threshold; ++e) {
        Cursor& c = cursors[order[e]];
        if (reachBlock(c, row) && c.entry.entry.firstRow <= row) bound += blockBoundOf(c);
      }
      candidate = !(bound * slack < threshold);
    }
    if (candidate) {
      // The score exhaustive scoring forms: the parts in token order.
      double score = 0.0;
      for (size_t i = 0; i < terms.size(); ++i) {
        if (cursorOf[i] < 0) continue;
        Cursor& c = cursors[static_cast<size_t>(cursorOf[i])];
        seek(c, row);
        if (currentRow(c) == row) score += 1.0 * partAt(c);
      }
      if (score > 0.0 && std::isfinite(score) && !(score < floor)) {
        offer(best, static_cast<size_t>(k), RankedDocument{row, score});
        if (best.size() == static_cast<size_t>(k) &&
            !(pruning && best.front().score == threshold)) {
          pruning = true;
          threshold = best.front().score;
          partition();
        }
      }
    }
    for (size_t e = nonEssential; e < order.size(); ++e) {
      Cursor& c = cursors[order[e]];
      if (currentRow(c) == row) seek(c, row + 1);
    }
  }
  std::sort_heap(best.begin(), best.end(), worse);
  return best;
}

}  // namespace toolchain
