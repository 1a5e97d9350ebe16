// FileSample tells cheaply whether a binary file still belongs to the text
// file it was made from: the text file's size and the CRC-32 of its first
// and last 64 KiB, which cost two reads however large the file is.
#ifndef INDEX_TEXT_FILE_SAMPLE_H_
#define INDEX_TEXT_FILE_SAMPLE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace toolchain {

struct FileSample {
  int64_t bytes = 0;
  uint64_t sample = 0;

  // The sample of the file at `path`; none when it cannot be read.
  static std::optional<FileSample> of(const std::string& path);
};

}  // namespace toolchain

#endif  // INDEX_TEXT_FILE_SAMPLE_H_
