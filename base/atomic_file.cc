/*
 * Builds output in a uniquely named temporary and moves it into place on commit. create() settles
 * which of two routes a target takes, and an empty temporary_ marks the direct one, which commit()
 * and discard() then handle without rename or unlink. A non-empty temporary_ means this object
 * owns that name on disk, so whatever gives up or finishes the file must clear it. error_code_
 * keeps the first failure, and the helper functions at the end turn it into a code, a detail line
 * or the end of the run.
 */
#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "base/detail_line.h"
#include "base/fatal_error.h"

namespace toolchain {

namespace {

// Distinguishes the temporaries of one process.
std::atomic<unsigned> temporaryCounter{0};

}  // namespace

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : path_(std::move(other.path_)),
      rename_target_(std::move(other.rename_target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      error_code_(other.error_code_),
      created_(other.created_) {
  // A moved-from string may keep its text, and the destructor of `other` would then unlink the
  // temporary that now belongs to this object.
  other.temporary_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  // Without this check a self-assignment would discard its own unfinished file.
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    rename_target_ = std::move(other.rename_target_);
    temporary_ = std::move(other.temporary_);
    other.temporary_.clear();
    file_ = std::move(other.file_);
    error_code_ = other.error_code_;
    created_ = other.created_;
  }
  return *this;
}

AtomicFile::~AtomicFile() { discard(); }

AtomicFile AtomicFile::create(const std::string& path) {
  AtomicFile file;
  file.path_ = path;
  struct stat target;
  const bool targetExists = ::stat(path.c_str(), &target) == 0;
  if (targetExists && S_ISDIR(target.st_mode)) {
    file.error_code_ = EISDIR;
    return file;
  }
  // rename_target_ and temporary_ stay empty on this route, which is how commit() knows to stop
  // after closing.
  if (targetExists && !S_ISREG(target.st_mode)) {
    file.file_ = File::adopt(std::fopen(path.c_str(), "wb"));
    if (!file.isOpen()) file.error_code_ = errno;
    file.created_ = file.isOpen();
    return file;
  }
  file.rename_target_ = path;
  if (targetExists) {
    // A link is followed: the file it names is replaced, the link stays.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      file.rename_target_ = resolved;
      std::free(resolved);
    }
  }
  // The mode 0666 lets the umask decide, as for any newly created file.
  int descriptor = -1;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    // For target /a/out, process 4711 and counter 0 this gives /a/out.tmp.4711.0. Being in the
    // target's folder keeps both names on one file system, which rename needs.
    file.temporary_ = file.rename_target_ + ".tmp." + std::to_string(::getpid()) + "." +
                      std::to_string(temporaryCounter.fetch_add(1));
    descriptor = ::open(file.temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try, with the next counter value; any other error
    // would recur.
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    file.error_code_ = errno;
    // After EEXIST the name belongs to a file this object did not make, so discard() must not
    // unlink it.
    file.temporary_.clear();
    return file;
  }
  // The umask trims the mode given to open but not the one given to fchmod, so the old bits arrive
  // whole.
  if (targetExists) ::fchmod(descriptor, target.st_mode & 07777);
  file.file_ = File::adopt(::fdopen(descriptor, "wb"));
  if (!file.isOpen()) {
    // Saved first because close and unlink may overwrite errno.
    file.error_code_ = errno;
    ::close(descriptor);
    ::unlink(file.temporary_.c_str());
    file.temporary_.clear();
  }
  file.created_ = file.isOpen();
  return file;
}

std::string AtomicFile::errorDetail() const {
  return failureDetail(created_ ? "cannot write" : "cannot create", path_,
                       error_code_ != 0 ? error_code_ : EIO);
}

bool AtomicFile::write(std::string_view bytes) {
  if (!isOpen()) return false;
  if (file_.write(bytes)) return true;
  if (error_code_ == 0) error_code_ = errno != 0 ? errno : EIO;
  return false;
}

bool AtomicFile::commit() {
  if (!isOpen()) return false;
  std::FILE* stream = file_.get();
  // ferror also catches earlier failed writes, including those made directly through file() or
  // get().
  bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  if (!ok && error_code_ == 0) error_code_ = errno != 0 ? errno : EIO;
  if (temporary_.empty()) {
    // Written directly: there is nothing to rename.
    const bool closed = file_.close();
    if (!closed && error_code_ == 0) error_code_ = errno;
    return ok && closed;
  }
  // The data must be on the disk before the name points at it, or a crash
  // could leave the target empty.
  if (ok && ::fsync(::fileno(stream)) != 0) {
    ok = false;
    if (error_code_ == 0) error_code_ = errno;
  }
  const bool closed = file_.close();
  if (!closed && error_code_ == 0) error_code_ = errno;
  // The rename is reached only if flush, sync and close all succeeded.
  ok = ok && closed && ::rename(temporary_.c_str(), rename_target_.c_str()) == 0;
  if (!ok) {
    if (error_code_ == 0) error_code_ = errno;
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
  return ok;
}

void AtomicFile::discard() {
  file_.close();
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

bool writeFileAtomically(const std::string& path, std::string_view content, int* errorCode) {
  AtomicFile file = AtomicFile::create(path);
  // If create() failed, write() returns false at once and the code from create() is the one
  // reported, such as EISDIR for a directory.
  const bool ok = file.write(content) && file.commit();
  if (errorCode != nullptr) *errorCode = ok ? 0 : file.errorCode();
  return ok;
}

bool writeFileAtomically(const std::string& path, std::string_view content, std::string& detail) {
  AtomicFile file = AtomicFile::create(path);
  const bool ok = file.write(content) && file.commit();
  detail = ok ? "" : file.errorDetail();
  return ok;
}

int writeFailureStatus(int errorCode) {
  return errorCode == ENOSPC || errorCode == EDQUOT ? 1 : -1;
}

void writeFileOrFail(const std::string& path, std::string_view content) {
  AtomicFile file = AtomicFile::create(path);
  if (!file.write(content) || !file.commit()) failOutputFile(path, file);
}

void failOutputFile(const std::string& path, const AtomicFile& file) {
  failWith({.kind = ErrorKind::kOutputFileFailed,
            .path = path,
            .errorNumber = file.errorCode(),
            .detail = file.errorDetail()});
}

}  // namespace toolchain
