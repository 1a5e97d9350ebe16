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
// takes the tokens one by one. Both give the same row.
#ifndef INDEX_BUILDER_ROW_BUILDER_H_
#define INDEX_BUILDER_ROW_BUILDER_H_

#include <cstdint>
#include <vector>

#include "index-store/sparse_vector.h"

class RowBuilder {
 public:
  RowBuilder() = default;
  RowBuilder(const RowBuilder&) = delete;
  RowBuilder& operator=(const RowBuilder&) = delete;

  // Sizes the per-term scratch for term numbers 0 .. termCount - 1 (larger
  // numbers grow it when met). Call once the vocabulary is numbered.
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
  void ensureScratch(int32_t termId);
  void buildEmptyRow(const std::vector<Token>& tokens, float logDocumentCount, SparseVector& row);
  void addToFilledRow(const std::vector<Token>& tokens, float logDocumentCount, SparseVector& row);

  std::vector<int32_t> counts_;   // per term number; 0 between calls
  std::vector<float> weights_;    // per term number; 0 between calls
  std::vector<uint8_t> phrases_;  // per term number: phrase flag of its first token
  std::vector<int32_t> frequencies_;  // per term number: its document frequency
  std::vector<int32_t> touched_;  // term numbers counted in this row, first tokens' order
  std::vector<int32_t> sorted_;   // the same, ascending
};

#endif  // INDEX_BUILDER_ROW_BUILDER_H_
