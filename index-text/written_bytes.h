// WrittenBytes takes the measures of a file from its bytes as a writer
// passes them on, so that nothing has to read the file back: its size, the
// 64-bit FNV-1a hash the build record keeps (build_identity.h), and its
// sample (file_sample.h: the CRC-32 of its first and last 64 KiB), which the
// binary files made from a text file carry. The measures equal those that
// reading the finished file would give.
#ifndef INDEX_TEXT_WRITTEN_BYTES_H_
#define INDEX_TEXT_WRITTEN_BYTES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "index-text/file_sample.h"

namespace toolchain {

class WrittenBytes {
 public:
  // The hash of no bytes; addToHash continues a hash over more bytes.
  static constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
  static uint64_t addToHash(uint64_t hash, std::string_view bytes);

  // The bytes of one sample end.
  static constexpr size_t kSampleBytes = size_t{64} * 1024;

  // The measures of `bytes` written whole.
  static WrittenBytes of(std::string_view bytes);

  // Takes `bytes` as the next bytes of the file.
  void add(std::string_view bytes);

  int64_t size() const { return size_; }
  uint64_t hash() const { return hash_; }
  // What FileSample::of gives for the file of the bytes added so far.
  FileSample sample() const;

 private:
  int64_t size_ = 0;
  uint64_t hash_ = kHashStart;
  std::string head_;  // the first kSampleBytes bytes
  std::string tail_;  // at least the last kSampleBytes bytes, at most twice that
};

}  // namespace toolchain

#endif  // INDEX_TEXT_WRITTEN_BYTES_H_
