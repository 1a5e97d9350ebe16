/*
 * Counts tokens in a linear-probing scratch table and turns the counts into a row's weights.
 * buildRow sends an empty row through countToken and finishEmptyRow, and a filled one through
 * addToFilledRow, which works on the row itself without the scratch. touched_ lists the claimed
 * slots in first-token order; the summing and the clean-up both follow it. Callers that count
 * tokens themselves must end each document with finishEmptyRow or reset, or its counts run into
 * the next.
 */
#include "index-passes/row_builder.h"

#include <algorithm>
#include <cmath>

namespace toolchain {

void RowBuilder::reset(int32_t /*termCount*/) {
  for (uint32_t slot : touched_) slots_[slot] = Counted{};
  touched_.clear();
}

namespace {

size_t slotHash(int32_t termId) {
  // The callers' mask keeps the low bits of this result, bits 32 and up of the product, which
  // depend on all bits of the term number.
  return static_cast<size_t>(
      (static_cast<uint64_t>(static_cast<uint32_t>(termId)) * 0x9E3779B97F4A7C15ull) >> 32);
}

}  // namespace

void RowBuilder::grow() {
  std::vector<Counted> old(std::max(kFirstSlots, 2 * slots_.size()));
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  // Rewriting touched_ in place keeps first-token order across the move; references from earlier
  // slotOf calls do not survive it.
  for (uint32_t& slot : touched_) {
    size_t at = slotHash(old[slot].termId) & mask;
    while (slots_[at].termId != kFree) at = (at + 1) & mask;
    slots_[at] = old[slot];
    slot = static_cast<uint32_t>(at);
  }
}

RowBuilder::Counted& RowBuilder::slotOf(int32_t termId) {
  if (slots_.empty()) grow();
  size_t mask = slots_.size() - 1;
  size_t at = slotHash(termId) & mask;
  for (; slots_[at].termId != kFree; at = (at + 1) & mask) {
    if (slots_[at].termId == termId) return slots_[at];
  }
  // Only a new term can grow a table in use. With 256 slots the 129th term gives 258 > 256, the
  // table doubles and the probe restarts under the new mask.
  if (2 * (touched_.size() + 1) > slots_.size()) {
    grow();
    mask = slots_.size() - 1;
    at = slotHash(termId) & mask;
    while (slots_[at].termId != kFree) at = (at + 1) & mask;
  }
  slots_[at].termId = termId;
  touched_.push_back(static_cast<uint32_t>(at));
  return slots_[at];
}

// df must be at least 1. With N = 10, df = 2, tf = 3, maxTf = 4: (2.303 - 0.693) * 0.75, about
// 1.207.
float RowBuilder::termWeight(float logDocumentCount, int32_t df, int32_t tf, float maxTf) {
  double idf = static_cast<double>(logDocumentCount) - std::log(static_cast<double>(df));
  return static_cast<float>(idf * (static_cast<double>(tf) / static_cast<double>(maxTf)));
}

void RowBuilder::buildRow(const std::vector<Token>& tokens, float logDocumentCount,
                          SparseVector& row) {
  if (tokens.empty()) return;
  if (row.empty()) {
    buildEmptyRow(tokens, logDocumentCount, row);
  } else {
    addToFilledRow(tokens, logDocumentCount, row);
  }
}

void RowBuilder::countToken(const Token& token) {
  Counted& counted = slotOf(token.termId);
  if (counted.count++ == 0) {
    // A counted entry keeps the flag of the token that created it.
    counted.phrase = token.phrase;
    counted.documentFrequency = token.documentFrequency;
  }
}

void RowBuilder::finishEmptyRow(float logDocumentCount, SparseVector& row) {
  if (touched_.empty()) return;
  sorted_.clear();
  // For terms 7, 3, 7 touched_ holds the slots of 7 and 3, but the row receives 3 (count 1), then
  // 7 (count 2).
  for (uint32_t slot : touched_) sorted_.emplace_back(slots_[slot].termId, slot);
  std::sort(sorted_.begin(), sorted_.end());
  int32_t maxCount = 0;
  for (const auto& [termId, slot] : sorted_) {
    VectorEntry& entry = row.addAndSelect(termId, slots_[slot].phrase);
    entry.count = slots_[slot].count;
    maxCount = std::max(maxCount, entry.count);
  }
  const float maxTf = static_cast<float>(maxCount);

  // Each term is weighted at its first token, in token order; a weight of 0
  // would be formed again at the term's later tokens with the same result,
  // adding nothing to the sum.
  float sumOfSquares = 0.0f;
  for (uint32_t slot : touched_) {
    Counted& counted = slots_[slot];
    const float weight =
        termWeight(logDocumentCount, counted.documentFrequency, counted.count, maxTf);
    counted.weight = weight;
    // Float sums depend on their order, so this follows touched_, not sorted_, to match
    // addToFilledRow bit for bit.
    sumOfSquares = sumOfSquares + weight * weight;
  }
  const float norm = static_cast<float>(std::sqrt(static_cast<double>(sumOfSquares)));

  row.first();
  do {
    // The row's terms were all counted, so this lookup claims no slot.
    const float weight = slotOf(row.currentTermId()).weight;
    row.setWeight(norm == 0.0f ? weight : weight / norm);
  } while (row.next());
  reset(0);
}

void RowBuilder::buildEmptyRow(const std::vector<Token>& tokens, float logDocumentCount,
                               SparseVector& row) {
  reset(0);
  for (const Token& token : tokens) countToken(token);
  finishEmptyRow(logDocumentCount, row);
}

void RowBuilder::addToFilledRow(const std::vector<Token>& tokens, float logDocumentCount,
                                SparseVector& row) {
  for (const Token& token : tokens) row.add(token.termId, token.phrase);
  const float maxTf = static_cast<float>(row.maxCount());
  float sumOfSquares = 0.0f;
  for (const Token& token : tokens) {
    row.find(token.termId);
    // When a document comes again and its weights are all nonzero, every token is skipped, the sum
    // stays 0 and the old weights are kept.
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

}  // namespace toolchain
