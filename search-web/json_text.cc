#include "search-web/json_text.h"

#include <cstddef>
#include <cstdint>

#include "search-engine/text_bytes.h"

namespace toolchain {

void appendJsonString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      uint32_t codePoint = 0;
      const size_t length = utf8SequenceLength(text.substr(at), codePoint);
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++at;
      } else if (isBidiControl(codePoint)) {
        // Escaped as the control bytes are, so that the answer shows as
        // it reads.
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(codePoint >> shift) & 15];
        at += length;
      } else {
        out.append(text, at, length);
        at += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
    }
    ++at;
  }
  out += '"';
}

}  // namespace toolchain
