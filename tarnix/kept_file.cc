/*
 * Renames a file aside on construction and restores or clears its path on destruction.
 */
#include "tarnix/kept_file.h"

#include <utility>

#include "platform/file_system.h"
#include "platform/program_runner.h"

namespace toolchain {

KeptFile::KeptFile(std::string path) : path_(std::move(path)) {
  existed_ = pathExists(path_);
  if (!existed_) return;
  std::string aside = path_ + ".kept." + std::to_string(currentProcessId());
  // If the rename fails, aside_ stays empty while existed_ is true, so the destructor touches
  // nothing.
  if (renameFile(path_, aside)) aside_ = std::move(aside);
}

KeptFile::~KeptFile() {
  if (!aside_.empty()) {
    renameFile(aside_, path_);
  } else if (!existed_) {
    removeFile(path_);
  }
}

}  // namespace toolchain
