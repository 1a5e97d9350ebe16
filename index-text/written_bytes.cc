#include "index-text/written_bytes.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "index-text/byte_checksum.h"

namespace toolchain {

namespace {

std::span<const std::byte> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

}  // namespace

uint64_t WrittenBytes::addToHash(uint64_t hash, std::string_view bytes) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

WrittenBytes WrittenBytes::of(std::string_view bytes) {
  WrittenBytes written;
  written.add(bytes);
  return written;
}

void WrittenBytes::add(std::string_view bytes) {
  size_ += static_cast<int64_t>(bytes.size());
  hash_ = addToHash(hash_, bytes);
  if (head_.size() < kSampleBytes) {
    head_.append(bytes.substr(0, kSampleBytes - head_.size()));
  }
  // The tail keeps the last kSampleBytes; it is cut back only once it holds
  // twice that, so that each byte is moved a bounded number of times.
  if (bytes.size() >= kSampleBytes) {
    tail_.assign(bytes.substr(bytes.size() - kSampleBytes));
    return;
  }
  tail_.append(bytes);
  if (tail_.size() >= 2 * kSampleBytes) tail_.erase(0, tail_.size() - kSampleBytes);
}

FileSample WrittenBytes::sample() const {
  // The first min(size, 64 KiB) bytes, then the last as many.
  const std::string_view tail =
      std::string_view(tail_).substr(tail_.size() - std::min<size_t>(tail_.size(), kSampleBytes));
  uint32_t crc = byteChecksum(bytesOf(head_));
  crc = byteChecksum(bytesOf(tail), crc);
  return FileSample{size_, crc};
}

}  // namespace toolchain
