// DirichletScorer holds the formulas of query likelihood with Dirichlet
// smoothing, in the rank-equivalent form that only needs the query's terms
// that a document holds:
//
//   score(d) = sum over query terms t in d of w(t) * ln(1 + tf / (mu * p(t)))
//              + W * ln(mu / (dl + mu))
//
// tf the term's count in the row, dl the sum of the row's counts, p(t) = cf
// / L the term's share of the collection (cf its summed count over all rows,
// L the summed length of all rows), w(t) the term's weight in the query (its
// count in a plain query) and W the sum of the weights. All in double
// precision.
#ifndef RETRIEVAL_DIRICHLET_SCORER_H_
#define RETRIEVAL_DIRICHLET_SCORER_H_
namespace toolchain {

class DirichletScorer {
 public:
  // What a term brings to each of its postings' parts: its summed count.
  struct Term {
    double collectionCount;
  };

  // `mu` > 0; `collectionLength` L, the summed length of all rows.
  DirichletScorer(double mu, double collectionLength);

  // ln(1 + tf / (mu * cf / L)) for a term of summed count `collectionCount`
  // (cf, at least tf) and count `tf` in the row.
  double termPart(double tf, double collectionCount) const;

  // The part of a posting of `term` with count `tf` (the row's length does
  // not enter it; lengthPart holds that).
  double part(const Term& term, double tf, double /*dl*/) const {
    return termPart(tf, term.collectionCount);
  }

  // ln(mu / (dl + mu)), the part of each unit of query weight that a row of
  // length `dl` gets whatever it holds.
  double lengthPart(double dl) const;

 private:
  double mu_;
  double collection_length_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_DIRICHLET_SCORER_H_
