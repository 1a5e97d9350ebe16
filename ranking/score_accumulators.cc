/*
 * Sizes the sums once and leaves later calls without effect, so successive rankings can reuse one
 * set of accumulators.
 */
#include "ranking/score_accumulators.h"

#include "index-model/doc_term_matrix.h"

namespace toolchain {

void ScoreAccumulators::prepare() {
  if (!touchedFlags.empty()) return;
  dotScores.assign(DocTermMatrix::kMatrixRows, 0.0f);
  scores.assign(DocTermMatrix::kMatrixRows, 0.0);
  touchedFlags.assign(DocTermMatrix::kMatrixRows, 0);
}

}  // namespace toolchain
