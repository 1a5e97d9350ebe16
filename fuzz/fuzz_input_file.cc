/*
 * The constructor settles the path and makes its folder once, so each later write only opens that
 * path again.
 */
#include "fuzz/fuzz_input_file.h"

#include <cstdio>
#include <cstdlib>

#include "base/file.h"

namespace toolchain {

FuzzInputFile::FuzzInputFile(const std::string& name) : path_(dir_.file(name)) {
  const size_t folders = name.rfind('/');
  // "docs/origin" makes "docs" here; a plain "model" makes nothing.
  if (folders != std::string::npos) makeDir(dir_.file(name.substr(0, folders)));
}

const std::string& FuzzInputFile::write(std::string_view bytes) {
  File file = File::openForWriting(path_);
  bool written = file.write(bytes);
  // close() comes first in the test so that it runs even after a failed write.
  if (!file.close() || !written) {
    std::fprintf(stderr, "cannot write the fuzz input file %s\n", path_.c_str());
    std::abort();
  }
  return path_;
}

}  // namespace toolchain
