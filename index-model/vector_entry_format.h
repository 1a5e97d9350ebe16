// appendVectorEntry writes one VectorEntry as the five items it has in every
// vector line of the index store (model rows and query vector lines):
//
//   termId S count S weight S auxWeight "  " phrase "  "
//
// where S is the separator of the file (one blank in the model file, two in
// the query vector file), the weights are written by appendWeight and the
// phrase flag is 1 or 0.
#ifndef INDEX_MODEL_VECTOR_ENTRY_FORMAT_H_
#define INDEX_MODEL_VECTOR_ENTRY_FORMAT_H_

#include <string>
#include <string_view>

#include "index-model/vector_entry.h"

namespace toolchain {

// Appends `entry` to `out` in the form above, with `separator` as S.
void appendVectorEntry(std::string& out, const VectorEntry& entry, std::string_view separator);

}  // namespace toolchain

#endif  // INDEX_MODEL_VECTOR_ENTRY_FORMAT_H_
