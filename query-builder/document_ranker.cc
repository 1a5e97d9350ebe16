/*
 * Scores documents one query term at a time over posting lists built once from the rows of the
 * model. Each ranking adds its parts into per-row sums and notes the rows it reaches; takeBest
 * then picks the best rows and clears just those, so the next ranking starts from zero without a
 * sweep over the whole matrix. The sums are members shared by the three rankings, so one object
 * can carry out one ranking at a time.
 */
#include "query-builder/document_ranker.h"

#include <algorithm>
#include <cmath>
#include <utility>

DocumentRanker::DocumentRanker(const DocTermMatrix& model, int32_t documentCount,
                               std::vector<std::string> docnos, Bm25Parameters bm25)
    : document_lengths_(DocTermMatrix::kMatrixRows, 0),
      document_count_(documentCount),
      docnos_(std::move(docnos)),
      bm25_(bm25),
      dot_scores_(DocTermMatrix::kMatrixRows, 0.0f),
      bm25_scores_(DocTermMatrix::kMatrixRows, 0.0),
      touched_flags_(DocTermMatrix::kMatrixRows, 0) {
  // Rows are taken in ascending order, so every posting list is sorted by
  // row.
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    const SparseVector& row = model.row(r);
    if (row.empty()) continue;
    int64_t length = 0;
    row.visitEntries([&](const VectorEntry& entry) {
      postings_[entry.termId].push_back(Posting{r, entry.count, entry.weight});
      length += entry.count;
    });
    document_lengths_[static_cast<size_t>(r)] = length;
  }
  const RowLengths lengths = measureRows(model);
  // Without a non-empty row there are no postings either, so the average is then never used as a
  // divisor.
  if (lengths.nonEmptyRows > 0) {
    average_document_length_ = lengths.lengthSum / static_cast<double>(lengths.nonEmptyRows);
  }
}

// Empty rows count neither in the sum nor in the divisor: lengths 2, 2, 3 and 2 beside any number
// of empty rows give 9 / 4 = 2.25.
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

const std::vector<DocumentRanker::Posting>* DocumentRanker::postingsOf(int32_t termId) const {
  auto found = postings_.find(termId);
  return found == postings_.end() ? nullptr : &found->second;
}

const std::string& DocumentRanker::docnoOf(int32_t row) const {
  static const std::string kNone;
  // A negative row becomes a huge index here, so it gets the empty name just as a row past the end
  // does.
  const size_t index = static_cast<size_t>(row);
  return index < docnos_.size() ? docnos_[index] : kNone;
}

// The flag keeps a row in touched_ once, however many query terms reach it.
void DocumentRanker::touch(int32_t row) {
  char& flag = touched_flags_[static_cast<size_t>(row)];
  if (flag == 0) {
    flag = 1;
    touched_.push_back(row);
  }
}

// Reads each touched row's score before clearing it, and leaves both kinds of sum, the flags and
// touched_ ready for the next ranking.
template <typename Score>
std::vector<DocumentRanker::RankedDocument> DocumentRanker::takeBest(int32_t k, Score scoreOf) {
  std::vector<RankedDocument> ranked;
  for (int32_t row : touched_) {
    const double score = scoreOf(row);
    // A NaN would break the strict ordering that the sort needs, so it must be dropped before
    // sorting.
    if (score > 0.0 && std::isfinite(score)) ranked.push_back(RankedDocument{row, score});
    touched_flags_[static_cast<size_t>(row)] = 0;
    dot_scores_[static_cast<size_t>(row)] = 0.0f;
    bm25_scores_[static_cast<size_t>(row)] = 0.0;
  }
  touched_.clear();
  auto better = [this](const RankedDocument& a, const RankedDocument& b) {
    // Equal scores put the greater docno first, then the lower row. No two rows compare equal, so
    // the result does not depend on the order in which rows were touched.
    if (a.score != b.score) return a.score > b.score;
    const int order = docnoOf(a.row).compare(docnoOf(b.row));
    return order != 0 ? order > 0 : a.row < b.row;
  };
  // A negative k keeps nothing, and a k above the number of candidates keeps them all.
  const size_t keep = std::min(ranked.size(), static_cast<size_t>(std::max(k, 0)));
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep),
                    ranked.end(), better);
  ranked.resize(keep);
  return ranked;
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByDotProduct(
    const SparseVector& query, int32_t k) {
  // Query entries come in ascending term order, so each row's sum is formed
  // in the order a per-row dot product would form it.
  query.visitEntries([&](const VectorEntry& entry) {
    const std::vector<Posting>* postings = postingsOf(entry.termId);
    if (postings == nullptr) return;
    for (const Posting& posting : *postings) {
      float& score = dot_scores_[static_cast<size_t>(posting.row)];
      const float product = entry.weight * posting.weight;
      score = score + product;
      touch(posting.row);
    }
  });
  return takeBest(
      k, [&](int32_t row) { return static_cast<double>(dot_scores_[static_cast<size_t>(row)]); });
}

void DocumentRanker::addBm25Parts(const TermRecord& term, double weight) {
  const std::vector<Posting>* postings = postingsOf(term.termId);
  if (postings == nullptr) return;
  const double n = static_cast<double>(document_count_);
  // Clamping holds the argument of the logarithm above 1 and idf above 0, even for a frequency
  // larger than the document count. With n = 4 and df = 2, idf = ln(1 + 2.5 / 2.5) = 0.693.
  const double df = std::clamp(static_cast<double>(term.documentFrequency), 0.0, n);
  const double idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
  const double k1 = bm25_.k1;
  const double b = bm25_.b;
  for (const Posting& posting : *postings) {
    const double tf = static_cast<double>(posting.count);
    const double dl = static_cast<double>(document_lengths_[static_cast<size_t>(posting.row)]);
    // With tf 1, dl 2, an average of 2.25, k1 1.2 and b 0.75, the divisor is 1 + 1.2 * (0.25 +
    // 0.667) = 2.1, so the part is idf * 2.2 / 2.1.
    const double part =
        idf * tf * (k1 + 1.0) / (tf + k1 * (1.0 - b + b * dl / average_document_length_));
    bm25_scores_[static_cast<size_t>(posting.row)] += weight * part;
    touch(posting.row);
  }
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByBm25(
    const std::vector<const TermRecord*>& terms, int32_t k) {
  // A weight of 1 leaves every part as it is.
  for (const TermRecord* term : terms) addBm25Parts(*term, 1.0);
  return takeBest(k, [&](int32_t row) { return bm25_scores_[static_cast<size_t>(row)]; });
}

std::vector<DocumentRanker::RankedDocument> DocumentRanker::rankByWeightedBm25(
    const std::vector<WeightedTerm>& terms, int32_t k) {
  // Weights are used as given; a row whose negative parts pull its sum to 0 or below is left out
  // by takeBest.
  for (const WeightedTerm& term : terms) addBm25Parts(*term.term, term.weight);
  return takeBest(k, [&](int32_t row) { return bm25_scores_[static_cast<size_t>(row)]; });
}
