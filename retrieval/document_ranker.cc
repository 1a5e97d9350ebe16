#include "retrieval/document_ranker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "retrieval/dfr_scorer.h"
#include "retrieval/dirichlet_scorer.h"

DocumentRanker::DocumentRanker(const DocTermMatrix& model, int32_t documentCount,
                               std::vector<std::string> docnos, Bm25Parameters bm25)
    : document_lengths_(DocTermMatrix::kMatrixRows, 0),
      document_count_(documentCount),
      docnos_(std::move(docnos)),
      bm25_(bm25) {
  // Two walks over the rows: the first counts each term's postings, the
  // second puts them in place in one array. Rows are taken in ascending
  // order, so every posting list is sorted by row.
  int32_t largestTermId = -1;
  size_t entries = 0;
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    model.row(r).visitEntries([&](const VectorEntry& entry) {
      largestTermId = std::max(largestTermId, entry.termId);
      ++entries;
    });
  }
  // Term numbers index a table directly unless a (malformed) model uses
  // numbers far beyond its size; those go through a hash map.
  const size_t denseLimit = 4 * entries + 1024;
  if (largestTermId >= 0 && static_cast<size_t>(largestTermId) < denseLimit) {
    dense_slots_.assign(static_cast<size_t>(largestTermId) + 1, kNoSlot);
  }
  std::vector<size_t> counts;
  auto slotFor = [&](int32_t termId) {
    uint32_t* slot = nullptr;
    if (termId >= 0 && static_cast<size_t>(termId) < dense_slots_.size()) {
      slot = &dense_slots_[static_cast<size_t>(termId)];
    } else {
      slot = &other_slots_.try_emplace(termId, kNoSlot).first->second;
    }
    if (*slot == kNoSlot) {
      *slot = static_cast<uint32_t>(counts.size());
      counts.push_back(0);
    }
    return *slot;
  };
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    model.row(r).visitEntries([&](const VectorEntry& entry) { ++counts[slotFor(entry.termId)]; });
  }
  starts_.assign(counts.size() + 1, 0);
  for (size_t slot = 0; slot < counts.size(); ++slot) starts_[slot + 1] = starts_[slot] + counts[slot];
  postings_.resize(entries);
  std::vector<size_t>& next = counts;
  for (size_t slot = 0; slot < counts.size(); ++slot) next[slot] = starts_[slot];

  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    const SparseVector& row = model.row(r);
    if (row.empty()) continue;
    int64_t length = 0;
    row.visitEntries([&](const VectorEntry& entry) {
      postings_[next[slotFor(entry.termId)]++] = Posting{r, entry.count, entry.weight};
      length += entry.count;
    });
    document_lengths_[static_cast<size_t>(r)] = length;
  }
  const RowLengths lengths = measureRows(model);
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

std::span<const DocumentRanker::Posting> DocumentRanker::postingsOf(int32_t termId) const {
  uint32_t slot = kNoSlot;
  if (termId >= 0 && static_cast<size_t>(termId) < dense_slots_.size()) {
    slot = dense_slots_[static_cast<size_t>(termId)];
  } else if (auto found = other_slots_.find(termId); found != other_slots_.end()) {
    slot = found->second;
  }
  if (slot == kNoSlot) return {};
  return std::span<const Posting>(postings_.data() + starts_[slot], starts_[slot + 1] - starts_[slot]);
}

const std::string& DocumentRanker::docnoOf(int32_t row) const {
  static const std::string kNone;
  const size_t index = static_cast<size_t>(row);
  return index < docnos_.size() ? docnos_[index] : kNone;
}

void DocumentRanker::prepare(Scratch& scratch) {
  if (!scratch.touched_flags.empty()) return;
  scratch.dot_scores.assign(DocTermMatrix::kMatrixRows, 0.0f);
  scratch.bm25_scores.assign(DocTermMatrix::kMatrixRows, 0.0);
  scratch.touched_flags.assign(DocTermMatrix::kMatrixRows, 0);
}

void DocumentRanker::touch(Scratch& scratch, int32_t row) {
  char& flag = scratch.touched_flags[static_cast<size_t>(row)];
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
    const double score = scoreOf(row);
    if ((anySign || score > 0.0) && std::isfinite(score))
      ranked.push_back(RankedDocument{row, score});
    scratch.touched_flags[static_cast<size_t>(row)] = 0;
    scratch.dot_scores[static_cast<size_t>(row)] = 0.0f;
    scratch.bm25_scores[static_cast<size_t>(row)] = 0.0;
  }
  scratch.touched.clear();
  scratch.matched_ = ranked.size();
  auto better = [this](const RankedDocument& a, const RankedDocument& b) {
    if (a.score != b.score) return a.score > b.score;
    const int order = docnoOf(a.row).compare(docnoOf(b.row));
    return order != 0 ? order > 0 : a.row < b.row;
  };
  const size_t keep = std::min(ranked.size(), static_cast<size_t>(std::max(k, 0)));
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep),
                    ranked.end(), better);
  ranked.resize(keep);
  return ranked;
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByDotProduct(
    const SparseVector& query, int32_t k) {
  return rankByDotProduct(query, k, scratch_);
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByDotProduct(
    const SparseVector& query, int32_t k, Scratch& scratch) const {
  prepare(scratch);
  // Query entries come in ascending term order, so each row's sum is formed
  // in the order a per-row dot product would form it.
  query.visitEntries([&](const VectorEntry& entry) {
    for (const Posting& posting : postingsOf(entry.termId)) {
      float& score = scratch.dot_scores[static_cast<size_t>(posting.row)];
      const float product = entry.weight * posting.weight;
      score = score + product;
      touch(scratch, posting.row);
    }
  });
  return takeBest(k, scratch, [&](int32_t row) {
    return static_cast<double>(scratch.dot_scores[static_cast<size_t>(row)]);
  });
}

void DocumentRanker::addBm25Parts(const TermRecord& term, double weight, Scratch& scratch) const {
  const std::span<const Posting> postings = postingsOf(term.termId);
  if (postings.empty()) return;
  const double n = static_cast<double>(document_count_);
  const double df = std::clamp(static_cast<double>(term.documentFrequency), 0.0, n);
  const double idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
  const Bm25Parameters& bm25 = scratch.bm25_.has_value() ? *scratch.bm25_ : bm25_;
  const double k1 = bm25.k1;
  const double b = bm25.b;
  for (const Posting& posting : postings) {
    const double tf = static_cast<double>(posting.count);
    const double dl = static_cast<double>(document_lengths_[static_cast<size_t>(posting.row)]);
    const double part =
        idf * tf * (k1 + 1.0) / (tf + k1 * (1.0 - b + b * dl / average_document_length_));
    scratch.bm25_scores[static_cast<size_t>(posting.row)] += weight * part;
    touch(scratch, posting.row);
  }
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByBm25(
    const std::vector<const TermRecord*>& terms, int32_t k) {
  return rankByBm25(terms, k, scratch_);
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByBm25(
    const std::vector<const TermRecord*>& terms, int32_t k, Scratch& scratch) const {
  prepare(scratch);
  // A weight of 1 leaves every part as it is.
  for (const TermRecord* term : terms) addBm25Parts(*term, 1.0, scratch);
  return takeBest(k, scratch,
                  [&](int32_t row) { return scratch.bm25_scores[static_cast<size_t>(row)]; });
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
  const std::span<const Posting> postings = postingsOf(term.termId);
  if (postings.empty()) return;
  double collectionCount = 0.0;
  for (const Posting& posting : postings) collectionCount += static_cast<double>(posting.count);
  const ScoringModel& scoring = scratch.scoring_.has_value() ? *scratch.scoring_ : scoring_;
  const DirichletScorer scorer(scoring.mu, collection_length_);
  for (const Posting& posting : postings) {
    const double part = scorer.termPart(static_cast<double>(posting.count), collectionCount);
    scratch.bm25_scores[static_cast<size_t>(posting.row)] += weight * part;
    touch(scratch, posting.row);
  }
}

void DocumentRanker::addDfrParts(const TermRecord& term, double weight, Scratch& scratch) const {
  const std::span<const Posting> postings = postingsOf(term.termId);
  if (postings.empty()) return;
  const ScoringModel& scoring = scratch.scoring_.has_value() ? *scratch.scoring_ : scoring_;
  const DfrScorer scorer(scoring.c, static_cast<double>(document_count_), average_document_length_);
  const double informativeness =
      scorer.informativeness(static_cast<double>(term.documentFrequency));
  for (const Posting& posting : postings) {
    const double dl = static_cast<double>(document_lengths_[static_cast<size_t>(posting.row)]);
    const double part = scorer.termPart(static_cast<double>(posting.count), dl, informativeness);
    scratch.bm25_scores[static_cast<size_t>(posting.row)] += weight * part;
    touch(scratch, posting.row);
  }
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
      const double dl = static_cast<double>(document_lengths_[static_cast<size_t>(row)]);
      scratch.bm25_scores[static_cast<size_t>(row)] += weightSum * scorer.lengthPart(dl);
    }
  }
  return takeBest(
      k, scratch, [&](int32_t row) { return scratch.bm25_scores[static_cast<size_t>(row)]; },
      dirichlet);
}
