/*
 * Packs one document's texts and token numbers into a single byte string, and checks such bytes by
 * walking them with the same varint decoder.
 */
#include "index-passes/document_record.h"

#include <limits>

namespace toolchain {

bool DocumentRecord::readVarint(std::string_view bytes, size_t& at, uint64_t& value) {
  value = 0;
  // Shifts 0 to 63 allow ten bytes; the bytes 0xAC 0x02 give 0x2C + (2 << 7) = 300.
  for (int shift = 0; shift < 64; shift += 7) {
    if (at == bytes.size()) return false;
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return true;
  }
  return false;
}

void DocumentRecord::finish(std::string& out) {
  out.clear();
  // Each of the two counts takes at most ten bytes as a varint, hence the 20.
  out.reserve(texts_.size() + tokens_.size() + 20);
  appendVarint(out, text_count_);
  out.append(texts_);
  appendVarint(out, token_count_);
  out.append(tokens_);
  clear();
}

bool DocumentRecord::wellFormed(std::string_view bytes) {
  size_t at = 0;
  uint64_t textCount = 0;
  if (!readVarint(bytes, at, textCount) || textCount > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  // Every text and token takes at least one byte, so neither loop runs past
  // the record's size.
  for (uint64_t t = 0; t < textCount; ++t) {
    uint64_t length = 0;
    // The length is compared with the bytes left because at + length could wrap around for a huge
    // length.
    if (!readVarint(bytes, at, length) || length > bytes.size() - at) return false;
    at += static_cast<size_t>(length);
  }
  uint64_t tokenCount = 0;
  if (!readVarint(bytes, at, tokenCount)) return false;
  for (uint64_t t = 0; t < tokenCount; ++t) {
    uint64_t number = 0;
    if (!readVarint(bytes, at, number) || number >= textCount) return false;
  }
  return at == bytes.size();
}

}  // namespace toolchain
