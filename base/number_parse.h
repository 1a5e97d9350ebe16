// Number reading for every text file the tool chain reads: the leading-digits
// rule. Leading white space is skipped, an optional sign is taken, then
// decimal digits (and, for reals, an optional fraction and exponent); reading
// stops at the first other character. A field without digits reads as 0.
// Unlike the C library, these never read "inf", "nan" or hexadecimal forms,
// never have undefined behaviour on overflow, and never yield a non-finite
// value.
#ifndef BASE_NUMBER_PARSE_H_
#define BASE_NUMBER_PARSE_H_

#include <cstdint>
#include <string_view>

namespace toolchain {

// Reads a leading integer. Values beyond the 32-bit range saturate at
// INT32_MIN / INT32_MAX.
int32_t parseLeadingInt(std::string_view text);

// Reads a leading decimal real. Magnitudes beyond the double range saturate at
// the largest finite double; results too small to represent read as 0.
double parseLeadingReal(std::string_view text);

// Reads a leading decimal real and converts it to single precision,
// saturating at the largest finite float instead of becoming infinite.
float parseLeadingFloat(std::string_view text);

// True when `field` is an optional sign followed by one or more decimal digits
// and nothing else.
bool isDecimalInteger(std::string_view field);

// True when `field` is a plain decimal real and nothing else: an optional
// sign, digits with an optional fraction (or a fraction alone), and an
// optional exponent with at least one digit. "inf", "nan" and hexadecimal
// forms are rejected.
bool isDecimalReal(std::string_view field);

}  // namespace toolchain

#endif  // BASE_NUMBER_PARSE_H_
