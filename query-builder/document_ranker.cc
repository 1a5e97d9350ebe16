#include "query-builder/document_ranker.h"

#include <algorithm>
#include <cmath>
#include <utility>

DocumentRanker::DocumentRanker(const DocTermMatrix& model, int32_t documentCount,
                               std::vector<std::string> docnos)
    : document_lengths_(DocTermMatrix::kMatrixRows, 0),
      document_count_(documentCount),
      docnos_(std::move(docnos)) {
  // Rows are taken in ascending order, so every posting list is sorted by
  // row.
  int64_t nonEmptyRows = 0;
  double lengthSum = 0.0;
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    const SparseVector& row = model.row(r);
    if (row.empty()) continue;
    int64_t length = 0;
    row.visitEntries([&](const VectorEntry& entry) {
      postings_[entry.termId].push_back(Posting{r, entry.count, entry.weight});
      length += entry.count;
    });
    document_lengths_[static_cast<size_t>(r)] = length;
    lengthSum += static_cast<double>(length);
    ++nonEmptyRows;
  }
  if (nonEmptyRows > 0) average_document_length_ = lengthSum / static_cast<double>(nonEmptyRows);
}

const std::vector<DocumentRanker::Posting>* DocumentRanker::postingsOf(int32_t termId) const {
  auto found = postings_.find(termId);
  return found == postings_.end() ? nullptr : &found->second;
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
                                                                     Score scoreOf) const {
  std::vector<RankedDocument> ranked;
  for (int32_t row : scratch.touched) {
    const double score = scoreOf(row);
    if (score > 0.0 && std::isfinite(score)) ranked.push_back(RankedDocument{row, score});
    scratch.touched_flags[static_cast<size_t>(row)] = 0;
    scratch.dot_scores[static_cast<size_t>(row)] = 0.0f;
    scratch.bm25_scores[static_cast<size_t>(row)] = 0.0;
  }
  scratch.touched.clear();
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
    const std::vector<Posting>* postings = postingsOf(entry.termId);
    if (postings == nullptr) return;
    for (const Posting& posting : *postings) {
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

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByBm25(
    const std::vector<const TermRecord*>& terms, int32_t k) {
  return rankByBm25(terms, k, scratch_);
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByBm25(
    const std::vector<const TermRecord*>& terms, int32_t k, Scratch& scratch) const {
  prepare(scratch);
  const double n = static_cast<double>(document_count_);
  for (const TermRecord* term : terms) {
    const std::vector<Posting>* postings = postingsOf(term->termId);
    if (postings == nullptr) continue;
    const double df = std::clamp(static_cast<double>(term->documentFrequency), 0.0, n);
    const double idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
    for (const Posting& posting : *postings) {
      const double tf = static_cast<double>(posting.count);
      const double dl = static_cast<double>(document_lengths_[static_cast<size_t>(posting.row)]);
      const double part = idf * tf * (kBm25K1 + 1.0) /
                          (tf + kBm25K1 * (1.0 - kBm25B + kBm25B * dl / average_document_length_));
      scratch.bm25_scores[static_cast<size_t>(posting.row)] += part;
      touch(scratch, posting.row);
    }
  }
  return takeBest(k, scratch,
                  [&](int32_t row) { return scratch.bm25_scores[static_cast<size_t>(row)]; });
}
