/*
 * Measures a file by its size and one CRC-32 carried on from its first 64 KiB into its last.
 */
#include "index-text/file_sample.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "base/file.h"
#include "index-text/byte_checksum.h"

namespace toolchain {

std::optional<FileSample> FileSample::of(const std::string& path) {
  constexpr size_t kSampleBytes = size_t{64} * 1024;
  File file = File::openForReading(path);
  if (!file.isOpen() || std::fseek(file.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(file.get());
  if (size < 0) return std::nullopt;
  std::vector<std::byte> sample(kSampleBytes);
  uint32_t crc = 0;
  // A file of 100 KiB has its last read start at 36 KiB, so 28 KiB are summed twice. At 64 KiB or
  // less both reads start at 0 and cover the whole file.
  const long lastStart = std::max<long>(0, size - static_cast<long>(kSampleBytes));
  for (long start : {0L, lastStart}) {
    if (std::fseek(file.get(), start, SEEK_SET) != 0) return std::nullopt;
    const size_t got = std::fread(sample.data(), 1, sample.size(), file.get());
    if (std::ferror(file.get())) return std::nullopt;
    crc = byteChecksum(std::span<const std::byte>(sample.data(), got), crc);
  }
  return FileSample{size, crc};
}

}  // namespace toolchain
