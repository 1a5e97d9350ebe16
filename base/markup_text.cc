/*
 * Copies text into a new string, swapping markup characters for entities and dropping most control
 * bytes. From 0x80 up, utf8SequenceLength decides whether the bytes at the current position form a
 * character. If they do, it is copied whole unless isBidiControl picks it out; if not, one byte
 * becomes U+FFFD and the scan moves on by one.
 */
#include "base/markup_text.h"

namespace toolchain {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence that starts `text` at `at` (2 to
// 4), or 0 when the bytes there form none (overlong forms, surrogates and
// values past U+10FFFF included).
size_t utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  // Bounds of the second byte, narrowed for the leads E0, ED, F0 and F4: E0 90 80 would be
  // overlong, so after E0 the range starts at A0.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, since byte() does no bounds check.
  if (at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// True when the sequence `character` is a bidi control: U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069.
bool isBidiControl(std::string_view character) {
  if (character == "\xD8\x9C") return true;
  if (character.size() != 3 || character[0] != '\xE2') return false;
  const auto second = static_cast<unsigned char>(character[1]);
  const auto third = static_cast<unsigned char>(character[2]);
  if (second == 0x80) return third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE);
  return second == 0x81 && third >= 0xA6 && third <= 0xA9;
}

}  // namespace

std::string escapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&#39;";
        continue;
      default:
        break;
    }
    if (byte < 0x20) {
      if (c == '\t' || c == '\n' || c == '\r') out += c;
    } else if (byte < 0x7F) {
      out += c;
    } else if (byte == 0x7F) {
      continue;
    } else if (const size_t length = utf8SequenceLength(text, i); length > 0) {
      if (!isBidiControl(text.substr(i, length))) out.append(text.substr(i, length));
      // The loop's ++i adds the last step, so a three-byte character moves i by 2 here.
      i += length - 1;
    } else {
      // Only this byte is consumed, so a cut sequence E2 82 gives two replacements.
      out += kReplacement;
    }
  }
  return out;
}

}  // namespace toolchain
