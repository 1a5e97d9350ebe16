#include "search/console_text.h"

#include <cstddef>
#include <cstdint>

#include "search-engine/text_bytes.h"

namespace toolchain {

namespace {

// Three octal digits cover a whole byte: 0x9B gives 2, 3 and 3.
void appendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string escapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[at++];
      continue;
    }
    uint32_t codePoint = 0;
    size_t length = byte >= 0x80 ? utf8SequenceLength(text.substr(at), codePoint) : 0;
    // The C1 controls and the bidi controls, which would reorder what the
    // terminal shows after them.
    if (codePoint < 0xA0 || isBidiControl(codePoint)) length = 0;
    if (length > 0) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    // A control, a C1 control (escaped byte by byte) or a stray byte.
    appendOctal(out, byte);
    ++at;
  }
  return out;
}

}  // namespace toolchain
