// FuzzInputFile hands the bytes of one fuzz input to a reader that takes a
// path: it keeps one file in a private scratch directory below the system's
// temporary folder (never in the source tree) and rewrites it for every
// input. The directory goes away with the object.
#ifndef FUZZ_FUZZ_INPUT_FILE_H_
#define FUZZ_FUZZ_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "test-support/test_support.h"

namespace toolchain {

class FuzzInputFile {
 public:
  // Prepares the path of a file called `name` in a fresh scratch directory;
  // nothing is written yet. A `name` with folders ("docs/build") has them
  // made, so a reader that takes a directory finds the file where it looks.
  explicit FuzzInputFile(const std::string& name);
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  // Replaces the file's content by `bytes` and returns its path. Aborts the
  // run when the file cannot be written (the harness could test nothing).
  const std::string& write(std::string_view bytes);
  const std::string& write(const uint8_t* data, size_t size) {
    return write(std::string_view(reinterpret_cast<const char*>(data), size));
  }

  const std::string& path() const { return path_; }

  // The scratch directory the file's `name` is relative to.
  const std::string& directory() const { return dir_.path(); }

  // Path of another file in the same scratch directory.
  std::string sibling(const std::string& name) const { return dir_.file(name); }

 private:
  ScratchDir dir_;
  std::string path_;
};

}  // namespace toolchain

#endif  // FUZZ_FUZZ_INPUT_FILE_H_
