// Bm25Scorer holds the formulas of BM25 for one collection:
//
//   idf = ln(1 + (N - df + 0.5) / (df + 0.5))
//   part = idf * tf * (k1 + 1) / (tf + k1 * (1 - b + b * dl / avgdl))
//
// tf the term's count in the row, dl the sum of the row's counts, avgdl the
// mean dl over the non-empty rows, N the model's line count, df the term's
// document frequency (held to 0 .. N). All in double precision; every
// ranking forms each part through this one expression, so the scores agree
// bit for bit whichever way they are summed up.
#ifndef RETRIEVAL_BM25_SCORER_H_
#define RETRIEVAL_BM25_SCORER_H_

#include "ranking/bm25_parameters.h"

namespace toolchain {

class Bm25Scorer {
 public:
  // What a term brings to each of its postings' parts.
  struct Term {
    double idf;
  };

  // `documentCount` N; `averageLength` avgdl.
  Bm25Scorer(Bm25Parameters parameters, double documentCount, double averageLength)
      : k1_(parameters.k1),
        b_(parameters.b),
        document_count_(documentCount),
        average_length_(averageLength) {}

  // The term of document frequency `df`.
  Term term(double df) const;

  // The part of a posting of `term` with count `tf` in a row of length `dl`.
  double part(const Term& term, double tf, double dl) const {
    return term.idf * tf * (k1_ + 1.0) / (tf + k1_ * (1.0 - b_ + b_ * dl / average_length_));
  }

  // True when every part rises with the count and falls with the row length
  // (for counts of at least 1 and lengths of at least 0): the ground of the
  // bounds that let a ranking skip rows.
  bool boundsHold() const;

 private:
  double k1_;
  double b_;
  double document_count_;
  double average_length_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_BM25_SCORER_H_
