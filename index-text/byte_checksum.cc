#include "index-text/byte_checksum.h"

#include <libdeflate.h>

namespace toolchain {

uint32_t byteChecksum(std::span<const std::byte> bytes, uint32_t crc) {
  // libdeflate's CRC-32 is zlib's (the same polynomial, start and final
  // XOR), several times faster: the first read of each part of a mapped
  // index file is checked on the query's path.
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

uint32_t headerChecksum(std::span<const std::byte> file, size_t headerBytes, size_t tableOffset,
                        size_t tableBytes) {
  return byteChecksum(file.subspan(tableOffset, tableBytes),
                      byteChecksum(file.subspan(0, headerBytes)));
}

}  // namespace toolchain
