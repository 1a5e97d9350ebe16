// Number formatting for every text file the tool chain writes. Reals use the
// general format with 6 significant digits (the bytes printf's "%g" gives:
// fixed notation for decimal exponents -4 to 5, exponent notation otherwise,
// trailing zeros and a trailing point removed); integers are plain decimal.
// Both append to a caller-owned string so writers can build whole lines and
// write them at once.
#ifndef BASE_NUMBER_FORMAT_H_
#define BASE_NUMBER_FORMAT_H_

#include <cstdint>
#include <string>

namespace toolchain {

// Appends `value` in the 6-significant-digit general format. A float argument
// is widened to double first, as printf does.
void appendGeneral(std::string& out, double value);

// Appends `value` in decimal.
void appendInteger(std::string& out, int64_t value);

// Appends `value` in the general format with `significantDigits` digits
// (printf's "%.<n>g"): 9 digits give back every single-precision value when
// read, 17 every double.
void appendGeneral(std::string& out, double value, int significantDigits);

// Returns `value` in the 6-significant-digit general format.
std::string formatGeneral(double value);

}  // namespace toolchain

#endif  // BASE_NUMBER_FORMAT_H_
