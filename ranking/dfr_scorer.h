// DfrScorer holds the formulas of InL2, the divergence-from-randomness model
// with the inverse document frequency as its basic model, the Laplace
// after-effect and length normalisation 2:
//
//   tfn = tf * log2(1 + c * avgdl / dl)
//   score(d) = sum over query terms t in d of
//              w(t) * tfn / (tfn + 1) * log2((N + 1) / (df + 0.5))
//
// tf the term's count in the row, dl the sum of the row's counts, avgdl the
// mean dl over the non-empty rows, N the model's line count, df the term's
// document frequency (held to 0 .. N), w(t) the term's weight in the query
// (its count in a plain query). All in double precision; every part is
// positive.
#ifndef RETRIEVAL_DFR_SCORER_H_
#define RETRIEVAL_DFR_SCORER_H_
namespace toolchain {

class DfrScorer {
 public:
  // What a term brings to each of its postings' parts.
  struct Term {
    double informativeness;
  };

  // `c` > 0; `documentCount` N; `averageLength` avgdl.
  DfrScorer(double c, double documentCount, double averageLength);

  // log2((N + 1) / (df + 0.5)) for a term of document frequency `df`.
  double informativeness(double df) const;

  // tfn / (tfn + 1) * `informativeness` for a term of count `tf` in a row
  // of length `dl`.
  double termPart(double tf, double dl, double informativeness) const;

  // The part of a posting of `term` with count `tf` in a row of length `dl`.
  double part(const Term& term, double tf, double dl) const {
    return termPart(tf, dl, term.informativeness);
  }

 private:
  double c_;
  double document_count_;
  double average_length_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_DFR_SCORER_H_
