/*
 * Splits query likelihood into a part for one posting and a part for the row's length, dividing by
 * a collection length that must be nonzero.
 */
#include "ranking/dirichlet_scorer.h"

#include <cmath>

namespace toolchain {

DirichletScorer::DirichletScorer(double mu, double collectionLength)
    : mu_(mu), collection_length_(collectionLength) {}

double DirichletScorer::termPart(double tf, double collectionCount) const {
  const double share = collectionCount / collection_length_;
  return std::log(1.0 + tf / (mu_ * share));
}

double DirichletScorer::lengthPart(double dl) const { return std::log(mu_ / (dl + mu_)); }

}  // namespace toolchain
