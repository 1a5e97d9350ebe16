#include "base/number_format.h"

#include <charconv>

void appendGeneral(std::string& out, double value) { appendGeneral(out, value, 6); }

void appendGeneral(std::string& out, double value, int significantDigits) {
  // std::to_chars with an explicit precision produces exactly what printf
  // produces for the matching conversion, without locale or format parsing.
  // 17 digits and an exponent fit in 64 bytes.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                              significantDigits);
  out.append(buffer, result.ptr);
}

void appendInteger(std::string& out, int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::string formatGeneral(double value) {
  std::string out;
  appendGeneral(out, value);
  return out;
}
