/*
 * Folds ASCII case and decodes one UTF-8 sequence at the front of a view, keeping no state between
 * calls. Bidi detection runs on top of the decoder: bytes become a code point, which is then
 * matched against fixed ranges.
 */
#include "search-engine/text_bytes.h"

namespace toolchain {

std::string asciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

size_t utf8SequenceLength(std::string_view text, uint32_t& codePoint) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = 0;
  uint32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 80 AE goes 0x2, 0x80, 0x202E.
    value = (value << 6) | (byte & 0x3Fu);
  }
  // The smallest value that needs this length, so overlong forms fail: E0 80 80 decodes to 0,
  // below 0x800. codePoint is written only after this check, so a refused sequence leaves it
  // untouched.
  const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

bool isBidiControl(uint32_t codePoint) {
  return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
         (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

size_t bidiControlLength(std::string_view text) {
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80) return 0;
  uint32_t codePoint = 0;
  const size_t length = utf8SequenceLength(text, codePoint);
  return length > 0 && isBidiControl(codePoint) ? length : 0;
}

}  // namespace toolchain
