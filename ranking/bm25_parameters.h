// Bm25Parameters are the two free parameters of marlet's BM25 score (see
// bm25_scorer.h), given by "--k1" and "--b".
#ifndef RETRIEVAL_BM25_PARAMETERS_H_
#define RETRIEVAL_BM25_PARAMETERS_H_
namespace toolchain {

struct Bm25Parameters {
  double k1 = 1.2;  // how slowly a term's count saturates; 0 counts presence only
  double b = 0.75;  // how far the document length normalises the count (0 .. 1)
};

}  // namespace toolchain

#endif  // RETRIEVAL_BM25_PARAMETERS_H_
