/*
 * Two paths lead from a document's tokens to its weighted row. For an empty row, counts gather in
 * arrays indexed by term number, the entries are then appended in one go, and the counters are
 * zeroed again while the finished row is walked. A row that already has entries is updated in
 * place through its own lookups instead. The counters must be zero between rows, because a zero
 * count is what marks a term's first token.
 */
#include "index-builder/row_builder.h"

#include <algorithm>
#include <cmath>

void RowBuilder::reset(int32_t termCount) {
  size_t size = termCount > 0 ? static_cast<size_t>(termCount) : 0;
  counts_.assign(size, 0);
  weights_.assign(size, 0.0f);
  phrases_.assign(size, 0);
  frequencies_.assign(size, 0);
}

// The four arrays share one size, so testing counts_ is enough. Growing keeps the entries already
// there, so counts gathered earlier in the row survive.
void RowBuilder::ensureScratch(int32_t termId) {
  size_t needed = static_cast<size_t>(termId) + 1;
  if (needed > counts_.size()) {
    counts_.resize(needed, 0);
    weights_.resize(needed, 0.0f);
    phrases_.resize(needed, 0);
    frequencies_.resize(needed, 0);
  }
}

// df must be at least 1, since ln 0 would make the weight infinite. With N = 10, df = 2, tf = 3
// and maxTf = 4 the result is (2.303 - 0.693) * 0.75, about 1.207.
float RowBuilder::termWeight(float logDocumentCount, int32_t df, int32_t tf, float maxTf) {
  double idf = static_cast<double>(logDocumentCount) - std::log(static_cast<double>(df));
  return static_cast<float>(idf * (static_cast<double>(tf) / static_cast<double>(maxTf)));
}

void RowBuilder::buildRow(const std::vector<Token>& tokens, float logDocumentCount,
                          SparseVector& row) {
  if (tokens.empty()) return;
  for (const Token& token : tokens) ensureScratch(token.termId);
  if (row.empty()) {
    buildEmptyRow(tokens, logDocumentCount, row);
  } else {
    addToFilledRow(tokens, logDocumentCount, row);
  }
}

void RowBuilder::countToken(const Token& token) {
  ensureScratch(token.termId);
  if (counts_[token.termId]++ == 0) {
    touched_.push_back(token.termId);
    // A counted entry keeps the flag of the token that created it.
    phrases_[token.termId] = token.phrase ? 1 : 0;
    frequencies_[token.termId] = token.documentFrequency;
  }
}

void RowBuilder::finishEmptyRow(float logDocumentCount, SparseVector& row) {
  if (touched_.empty()) return;
  // Sorts a copy, because touched_ must keep its order for the sum below: single-precision
  // addition in another order could change the norm's last bits.
  sorted_.assign(touched_.begin(), touched_.end());
  std::sort(sorted_.begin(), sorted_.end());
  int32_t maxCount = 0;
  for (int32_t termId : sorted_) {
    VectorEntry& entry = row.addAndSelect(termId, phrases_[termId] != 0);
    entry.count = counts_[termId];
    maxCount = std::max(maxCount, entry.count);
  }
  const float maxTf = static_cast<float>(maxCount);

  // Each term is weighted at its first token, in token order; a weight of 0
  // would be formed again at the term's later tokens with the same result,
  // adding nothing to the sum.
  float sumOfSquares = 0.0f;
  for (int32_t termId : touched_) {
    const float weight =
        termWeight(logDocumentCount, frequencies_[termId], counts_[termId], maxTf);
    weights_[termId] = weight;
    sumOfSquares = sumOfSquares + weight * weight;
  }
  const float norm = static_cast<float>(std::sqrt(static_cast<double>(sumOfSquares)));

  // The row was empty on entry, so it now holds exactly the touched terms, and this walk resets
  // every counter in use without sweeping the whole vocabulary.
  row.first();
  do {
    int32_t termId = row.currentTermId();
    float weight = weights_[termId];
    // Weights 3 and 4 give a norm of 5 and are stored as 0.6 and 0.8.
    row.setWeight(norm == 0.0f ? weight : weight / norm);
    counts_[termId] = 0;
    weights_[termId] = 0.0f;
  } while (row.next());
  touched_.clear();
}

void RowBuilder::buildEmptyRow(const std::vector<Token>& tokens, float logDocumentCount,
                               SparseVector& row) {
  touched_.clear();
  for (const Token& token : tokens) countToken(token);
  finishEmptyRow(logDocumentCount, row);
}

void RowBuilder::addToFilledRow(const std::vector<Token>& tokens, float logDocumentCount,
                                SparseVector& row) {
  // All tokens are counted before any is weighted, since both a term's count and maxTf must be
  // final.
  for (const Token& token : tokens) row.add(token.termId, token.phrase);
  const float maxTf = static_cast<float>(row.maxCount());
  float sumOfSquares = 0.0f;
  for (const Token& token : tokens) {
    row.find(token.termId);
    // Skips terms weighted at an earlier token or an earlier visit. If that covers every token,
    // the sum stays 0 and the return below leaves all weights as they were.
    if (row.currentWeight() != 0.0f) continue;
    float weight = termWeight(logDocumentCount, token.documentFrequency, row.currentCount(), maxTf);
    sumOfSquares = sumOfSquares + weight * weight;
    row.setWeight(weight);
  }
  const float norm = static_cast<float>(std::sqrt(static_cast<double>(sumOfSquares)));
  if (norm == 0.0f || !row.first()) return;
  do {
    row.setWeight(row.currentWeight() / norm);
  } while (row.next());
}
