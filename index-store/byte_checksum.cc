/*
 * Computes zlib CRC-32 checksums over byte ranges, so that separate ranges can share one running
 * value.
 */
#include "index-store/byte_checksum.h"

#include <zlib.h>

#include <algorithm>

namespace toolchain {

// `crc` is the checksum of the bytes before these; an empty span gives it back unchanged.
uint32_t byteChecksum(std::span<const std::byte> bytes, uint32_t crc) {
  uLong value = crc;
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  size_t length = bytes.size();
  // zlib takes at most a uInt of bytes a call.
  while (length > 0) {
    const uInt piece = static_cast<uInt>(std::min<size_t>(length, size_t{1} << 30));
    value = crc32(value, data, piece);
    data += piece;
    length -= piece;
  }
  return static_cast<uint32_t>(value);
}

// The header's checksum seeds the table's.
uint32_t headerChecksum(std::span<const std::byte> file, size_t headerBytes, size_t tableOffset,
                        size_t tableBytes) {
  return byteChecksum(file.subspan(tableOffset, tableBytes),
                      byteChecksum(file.subspan(0, headerBytes)));
}

}  // namespace toolchain
