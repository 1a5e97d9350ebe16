#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "base/fatal_error.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

// True when `descriptor` is the file the folder holds at `path` now.
bool isCurrentFile(int descriptor, const std::string& path) {
  struct stat opened;
  struct stat named;
  return ::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The process id the holder wrote into the lock file; "unknown" when the
// file holds none (yet).
std::string holderOf(const std::string& path) {
  // The holder writes its id just after it took the lock: wait a little for
  // a run that was refused in that moment.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0) {
      char text[32];
      const ssize_t got = ::pread(descriptor, text, sizeof text, 0);
      ::close(descriptor);
      std::string id;
      for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) id += text[i];
      if (!id.empty()) return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return "unknown";
}

[[noreturn]] void failBusy(std::string_view program, const std::string& folder,
                           const std::string& holder) {
  std::string where = currentDirectory();
  if (folder != ".") where = folder;
  std::string name(program);
  failWith({.kind = ErrorKind::kFolderInUse, .path = where, .value = holder, .name = name});
}

// How long an exclusive taker tries again when the lock is held: a look of
// exclusiveHolder holds it shared for a moment, which must not refuse a run.
constexpr int kBusyAttempts = 25;
constexpr std::chrono::milliseconds kBusyPause(1);

}  // namespace

FolderLock::FolderLock(FolderLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      holder_(std::move(other.holder_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
    holder_ = std::move(other.holder_);
  }
  return *this;
}

FolderLock::~FolderLock() { release(); }

std::string FolderLock::lockFileOf(std::string_view program, const std::string& folder) {
  return folder + "/" + std::string(program) + ".lock";
}

FolderLock FolderLock::acquire(std::string_view program, const std::string& folder, Mode mode,
                               bool looked) {
  FolderLock lock = tryAcquire(lockFileOf(program, folder), mode, looked);
  if (lock.busy()) failBusy(program, folder, lock.holder());
  return lock;
}

FolderLock FolderLock::tryAcquire(std::string path, Mode mode, bool looked) {
  FolderLock lock;
  lock.path_ = std::move(path);
  const int operation = (mode == Mode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int busyAttempts = 0;
  // A file removed by its last holder between our open and our flock is
  // locked in vain: open the new one and try again.
  for (int attempt = 0; attempt < 100 + kBusyAttempts; ++attempt) {
    const int descriptor = ::open(lock.path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) return FolderLock();
    if (::flock(descriptor, operation) != 0) {
      const int failure = errno;
      ::close(descriptor);
      if (failure != EWOULDBLOCK) return FolderLock();
      if (looked && mode == Mode::kExclusive && ++busyAttempts < kBusyAttempts) {
        std::this_thread::sleep_for(kBusyPause);
        continue;
      }
      FolderLock refused;
      refused.holder_ = holderOf(lock.path_);
      return refused;
    }
    if (!isCurrentFile(descriptor, lock.path_)) {
      ::close(descriptor);
      continue;
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    if (mode == Mode::kExclusive && ::ftruncate(descriptor, 0) != 0) {
      // The id is a courtesy for the message of a refused run.
    }
    if (::pwrite(descriptor, id.data(), id.size(), 0) < 0) {
      // As above.
    }
    lock.descriptor_ = descriptor;
    return lock;
  }
  return FolderLock();
}

std::optional<std::string> FolderLock::exclusiveHolder(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  std::optional<std::string> holder;
  if (::flock(descriptor, LOCK_SH | LOCK_NB) == 0) {
    ::flock(descriptor, LOCK_UN);
  } else if (errno == EWOULDBLOCK) {
    holder = holderOf(path);
  }
  ::close(descriptor);
  return holder;
}

void FolderLock::release() {
  if (descriptor_ < 0) return;
  // Only a holder that is alone may remove the file; with shared holders
  // left, the last of them does.
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0 && isCurrentFile(descriptor_, path_)) {
    ::unlink(path_.c_str());
  }
  ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace toolchain
