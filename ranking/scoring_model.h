// ScoringModel names the score a ranking is by and holds the free
// parameters of the two probabilistic models that stand beside BM25 (whose
// own parameters are Bm25Parameters):
// - query likelihood with Dirichlet smoothing ("--score lm", "--mu N"), see
//   dirichlet_scorer.h;
// - the divergence-from-randomness model InL2 ("--score dfr", "--c C"), see
//   dfr_scorer.h.
#ifndef RETRIEVAL_SCORING_MODEL_H_
#define RETRIEVAL_SCORING_MODEL_H_

#include <string_view>

namespace toolchain {

struct ScoringModel {
  enum class Kind {
    kDotProduct,  // the dot product of the query vector and the rows' weights
    kBm25,
    kDirichlet,  // query likelihood, Dirichlet smoothing
    kDfr,        // InL2
  };

  Kind kind = Kind::kDotProduct;
  // The defaults are those of bench/tune.sh: the best mean MAP over five
  // test collections.
  double mu = 300.0;  // the Dirichlet prior, in tokens (greater than 0)
  double c = 0.5;     // the length normalisation of InL2 (greater than 0)

  // The scores are probabilistic ones formed in double precision (all but
  // the dot product).
  bool probabilistic() const { return kind != Kind::kDotProduct; }
};

// The word "--score" names `kind` by: "bm25", "lm", "dfr" ("dot" for the
// dot product, which needs no "--score").
inline std::string_view scoreName(ScoringModel::Kind kind) {
  switch (kind) {
    case ScoringModel::Kind::kBm25:
      return "bm25";
    case ScoringModel::Kind::kDirichlet:
      return "lm";
    case ScoringModel::Kind::kDfr:
      return "dfr";
    case ScoringModel::Kind::kDotProduct:
      break;
  }
  return "dot";
}

}  // namespace toolchain

#endif  // RETRIEVAL_SCORING_MODEL_H_
