/*
 * Writes an image in two parts through one file handle: a thread writes what lies past kHeadBytes,
 * and finish() adds the head and commits. Both move the same file position and share rest_error_,
 * so finish() joins the thread before touching either. Errors are held until finish(), which
 * discards the temporary before it reports them.
 */
#include "index-build/early_image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/detail_line.h"
#include "base/fatal_error.h"

namespace toolchain {

EarlyImageFile::EarlyImageFile(std::string path, std::string_view image)
    : path_(std::move(path)),
      file_(AtomicFile::create(path_)),
      size_(static_cast<int64_t>(image.size())) {
  // An image of up to 64 KiB is all head, so finish() writes it whole.
  if (!file_.isOpen() || image.size() <= kHeadBytes) return;
  try {
    rest_ = std::jthread([this, image] { writeRest(image); });
  } catch (const std::system_error&) {
    writeRest(image);  // no thread to spare: on this one
  }
}

EarlyImageFile::~EarlyImageFile() {
  if (rest_.joinable()) rest_.join();
}

void EarlyImageFile::writeRest(std::string_view image) {
  if (std::fseek(file_.get(), static_cast<long>(kHeadBytes), SEEK_SET) != 0) {
    rest_error_ = errno != 0 ? errno : EIO;
    return;
  }
  if (!file_.write(image.substr(kHeadBytes))) rest_error_ = file_.errorCode();
}

void EarlyImageFile::finish(std::string_view stamped) {
  if (rest_.joinable()) rest_.join();
  int stepError = rest_error_;
  bool ok = file_.isOpen() && stepError == 0;
  if (ok && static_cast<int64_t>(stamped.size()) != size_) {
    ok = false;
    stepError = EINVAL;
  }
  if (ok && std::fseek(file_.get(), 0, SEEK_SET) != 0) {
    ok = false;
    stepError = errno != 0 ? errno : EIO;
  }
  ok = ok && file_.write(stamped.substr(0, std::min(stamped.size(), kHeadBytes))) && file_.commit();
  if (ok) return;
  // stepError covers the rest, the size check and the seek; when it is 0, the failure came from
  // the AtomicFile itself.
  const int errorCode = stepError != 0 ? stepError : file_.errorCode();
  file_.discard();
  failWith({.kind = ErrorKind::kOutputFileNotCreated,
            .path = path_,
            .errorNumber = errorCode,
            .detail = failureDetail("cannot write", path_, errorCode)});
}

}  // namespace toolchain
