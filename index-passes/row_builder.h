// RowBuilder turns the terms of one document's tokens, in token order, into
// the document's row of the document-term matrix: it counts every token into
// the row (phrase tokens make entries flagged as phrases), gives each entry the tf-idf weight
//   w = float((ln N - ln df) * (tf / maxTf))
// (ln N the single-precision logDocumentCount, the difference and product in
// double precision, maxTf the row's largest count as a float), and divides
// every weight by the norm, float(sqrt(sum of float(w * w))) summed in single
// precision in the order the terms are first met. A row whose sum of squares
// is 0 keeps its weights undivided, so no NaN or infinity is ever stored.
//
// The weighting follows the token order exactly as a walk over the tokens
// that weights each term at its first token whose entry still has weight 0
// would: a term whose weight comes out 0 is computed again at its next token
// (adding 0 to the sum). An empty row is filled by counting the tokens into
// per-term scratch counters and appending the entries in ascending term
// order; a row that already holds entries (the same file reached twice)
// takes the tokens one by one. Both give the same row. The scratch counters
// are a small hash table of the row's terms, so a builder's memory grows
// with the largest row, not with the vocabulary.
#ifndef INDEX_BUILDER_ROW_BUILDER_H_
#define INDEX_BUILDER_ROW_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "index-model/sparse_vector.h"

namespace toolchain {

class RowBuilder {
 public:
  RowBuilder() = default;
  RowBuilder(const RowBuilder&) = delete;
  RowBuilder& operator=(const RowBuilder&) = delete;

  // Forgets the scratch of an unfinished row. `termCount` (the vocabulary's
  // term count) is not needed: any term number is taken.
  void reset(int32_t termCount);

  // One token that is a vocabulary term: its term number, the term's
  // document frequency, and whether it is a phrase token.
  struct Token {
    int32_t termId;
    int32_t documentFrequency;
    bool phrase;
  };

  // Counts, weights and normalises `tokens` (in token order) into `row`.
  // No tokens leave the row alone.
  void buildRow(const std::vector<Token>& tokens, float logDocumentCount, SparseVector& row);

  // The same for an empty row, a token at a time, so the tokens need not be
  // kept: countToken for each token in order, then finishEmptyRow, which
  // fills `row` (which must be empty) and makes the builder ready for the
  // next row. Memory grows with the distinct terms only.
  void countToken(const Token& token);
  void finishEmptyRow(float logDocumentCount, SparseVector& row);

  // The tf-idf weight of a term with count `tf` and document frequency `df`
  // in a row whose largest count is `maxTf`.
  static float termWeight(float logDocumentCount, int32_t df, int32_t tf, float maxTf);

 private:
  // One term of the row being counted.
  struct Counted {
    int32_t termId = kFree;
    int32_t count = 0;
    int32_t documentFrequency = 0;  // of its first token
    float weight = 0.0f;
    bool phrase = false;  // of its first token
  };
  static constexpr int32_t kFree = -1;
  static constexpr size_t kFirstSlots = 256;

  // The slot of `termId`, claimed (count 0) when the row has none yet.
  Counted& slotOf(int32_t termId);
  void grow();
  void buildEmptyRow(const std::vector<Token>& tokens, float logDocumentCount, SparseVector& row);
  void addToFilledRow(const std::vector<Token>& tokens, float logDocumentCount, SparseVector& row);

  // Open addressing by term number, a power of two at most half full; all
  // slots free between rows.
  std::vector<Counted> slots_;
  std::vector<uint32_t> touched_;  // slots of this row's terms, first tokens' order
  std::vector<std::pair<int32_t, uint32_t>> sorted_;  // (term number, slot), ascending
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_ROW_BUILDER_H_
