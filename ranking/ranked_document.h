// RankedDocument is one row of a ranking: the row of the document index and
// its score. Rankings list them best first in the order of ranking_order.h.
#ifndef RETRIEVAL_RANKED_DOCUMENT_H_
#define RETRIEVAL_RANKED_DOCUMENT_H_

#include <cstdint>

namespace toolchain {

struct RankedDocument {
  int32_t row;   // model row, the document's slot in the document index
  double score;  // the single-precision dot product widened, or the probabilistic score
};

}  // namespace toolchain

#endif  // RETRIEVAL_RANKED_DOCUMENT_H_
