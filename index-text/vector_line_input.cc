/*
 * Opens and closes a file together with its line reader, dropping the reader before the file under
 * it.
 */
#include "index-text/vector_line_input.h"

namespace toolchain {

bool VectorLineInput::open(const std::string& path) {
  close();
  file_ = File::openRegularForReading(path);
  if (!file_.isOpen()) return false;
  reader_.emplace(file_.get());
  return true;
}

void VectorLineInput::close() {
  reader_.reset();
  file_.close();
}

}  // namespace toolchain
