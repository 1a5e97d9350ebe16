// appendWeight writes a single-precision weight into a text file line in the
// 6-significant-digit general format. It is the last guard against non-finite
// values reaching a file: NaN and infinities are written as 0, so no file of
// the index store ever holds "nan" or "inf".
#ifndef INDEX_TEXT_WEIGHT_FORMAT_H_
#define INDEX_TEXT_WEIGHT_FORMAT_H_

#include <string>

namespace toolchain {

// Appends `weight` (widened to double) to `out`, or "0" when it is not finite.
void appendWeight(std::string& out, float weight);

// The weight that reading back what appendWeight writes for `weight` gives
// (its digits parsed as the readers of the text files parse a weight): the
// number the binary files hold for a weight of a text file.
float weightAsRead(float weight);

}  // namespace toolchain

#endif  // INDEX_TEXT_WEIGHT_FORMAT_H_
