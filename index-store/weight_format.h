// appendWeight writes a single-precision weight into a text file line in the
// 6-significant-digit general format. It is the last guard against non-finite
// values reaching a file: NaN and infinities are written as 0, so no file of
// the index store ever holds "nan" or "inf".
#ifndef INDEX_STORE_WEIGHT_FORMAT_H_
#define INDEX_STORE_WEIGHT_FORMAT_H_

#include <string>

namespace toolchain {

// Appends `weight` (widened to double) to `out`, or "0" when it is not finite.
void appendWeight(std::string& out, float weight);

}  // namespace toolchain

#endif  // INDEX_STORE_WEIGHT_FORMAT_H_
