// VectorEntry is one term of a SparseVector: the term number with its count
// in the document or query, its weight, a second weight and whether it stands
// for a phrase. The vector keeps its entries in ascending termId order, so
// neighbours are given by position and an entry carries no links.
#ifndef INDEX_MODEL_VECTOR_ENTRY_H_
#define INDEX_MODEL_VECTOR_ENTRY_H_

#include <cstdint>

namespace toolchain {

struct VectorEntry {
  int32_t termId = 0;      // term number; never -1 in a vector
  int32_t count = 1;       // occurrences of the term
  float weight = 0.0f;     // term weight
  float auxWeight = 1.0f;  // second weight
  bool phrase = false;     // the entry stands for a multi-word phrase
};

}  // namespace toolchain

#endif  // INDEX_MODEL_VECTOR_ENTRY_H_
