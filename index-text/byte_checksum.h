// The CRC-32 (zlib's: polynomial 0xEDB88320, initial and final XOR
// 0xFFFFFFFF) the binary index files use to tell a torn
// or flipped file from a sound one: of one run of bytes, and of a file
// header's fixed fields followed by its section table.
#ifndef INDEX_TEXT_BYTE_CHECKSUM_H_
#define INDEX_TEXT_BYTE_CHECKSUM_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace toolchain {

// The CRC-32 of `bytes`, continuing from `crc` (0 starts a new one); any
// length.
uint32_t byteChecksum(std::span<const std::byte> bytes, uint32_t crc = 0);

// The CRC-32 of the first `headerBytes` bytes of `file` followed by the
// `tableBytes` bytes from `tableOffset` (the caller has checked the bounds).
uint32_t headerChecksum(std::span<const std::byte> file, size_t headerBytes, size_t tableOffset,
                        size_t tableBytes);

}  // namespace toolchain

#endif  // INDEX_TEXT_BYTE_CHECKSUM_H_
