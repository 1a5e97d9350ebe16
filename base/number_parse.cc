#include "base/number_parse.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/white_space.h"

namespace toolchain {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips leading white space and an optional sign; returns the position of the
// first character after them and sets `negative`.
size_t skipSpaceAndSign(std::string_view text, bool& negative) {
  size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

}  // namespace

int32_t parseLeadingInt(std::string_view text) {
  bool negative = false;
  size_t i = skipSpaceAndSign(text, negative);
  int64_t value = 0;
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  for (; i < text.size() && isDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

double parseLeadingReal(std::string_view text) {
  bool negative = false;
  size_t start = skipSpaceAndSign(text, negative);
  // Find the extent of digits [. digits] [e [sign] digits] by hand, so only
  // plain decimal forms are accepted.
  size_t i = start;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      end = j;
    }
  }
  double value = 0.0;
  auto result =
      std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves `value` untouched on overflow and underflow; strtod
    // tells the two apart (HUGE_VAL or a value near 0).
    value = std::strtod(std::string(text.substr(start, end - start)).c_str(), nullptr);
    if (!std::isfinite(value)) value = std::numeric_limits<double>::max();
  }
  return negative ? -value : value;
}

float parseLeadingFloat(std::string_view text) {
  double value = parseLeadingReal(text);
  const double largest = std::numeric_limits<float>::max();
  if (value > largest) return std::numeric_limits<float>::max();
  if (value < -largest) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

namespace {

// Advances `i` over decimal digits and returns how many there were.
size_t skipDigits(std::string_view text, size_t& i) {
  size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i - start;
}

void skipSign(std::string_view text, size_t& i) {
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
}

}  // namespace

bool isDecimalInteger(std::string_view field) {
  size_t i = 0;
  skipSign(field, i);
  return skipDigits(field, i) > 0 && i == field.size();
}

bool isDecimalReal(std::string_view field) {
  size_t i = 0;
  skipSign(field, i);
  size_t digits = skipDigits(field, i);
  if (i < field.size() && field[i] == '.') {
    ++i;
    digits += skipDigits(field, i);
  }
  if (digits == 0) return false;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    ++i;
    skipSign(field, i);
    if (skipDigits(field, i) == 0) return false;
  }
  return i == field.size();
}

}  // namespace toolchain
