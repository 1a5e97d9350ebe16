// FolderLock makes a working folder one run's at a time. It holds an flock on
// a lock file in the folder ("<program>.lock"): the kernel drops the lock
// when the process ends, however it ends, so a run killed outright leaves no
// lock that holds the next run back. The holder writes its process id into
// the file, so a run that is refused can name it. Exclusive holders exclude
// every other holder; shared holders (steps of one build that are meant to
// run side by side) exclude only exclusive ones.
//
// The lock file is removed when the last holder lets go. A run that opened
// the file just before it was removed notices that its lock is on a file the
// folder no longer holds and takes the lock again on the new one.
//
// The same lock guards other folders a run writes (an index folder, a query
// vector folder) under a file name the caller chooses (tryAcquire); and a
// run that only needs to know whether a writer is at work looks without
// taking anything (exclusiveHolder).
#ifndef PLATFORM_FOLDER_LOCK_H_
#define PLATFORM_FOLDER_LOCK_H_

#include <optional>
#include <string>
#include <string_view>

namespace toolchain {

class FolderLock {
 public:
  enum class Mode { kExclusive, kShared };

  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  // Lets go of the lock (and removes the lock file when no one else holds it).
  ~FolderLock();

  // Takes the lock of `program` on the folder `folder` without waiting.
  // Throws FatalError (status 1, standard error) "<program>: another
  // <program> run is using the working folder '<absolute folder>' (pid N)"
  // when another run holds it. A folder where no lock file can be made or
  // locked (read only, a file system without locks) gives a FolderLock that
  // holds nothing: the run goes on, and the writes it makes report their own
  // failures. With `looked` the lock is one that exclusiveHolder looks at,
  // and an exclusive taker waits such looks out (tryAcquire).
  static FolderLock acquire(std::string_view program, const std::string& folder, Mode mode,
                            bool looked = false);

  // Takes the lock file `path` without waiting. Another holder: a lock that
  // holds nothing, with busy() true and holder() the process id it wrote
  // ("unknown" when it wrote none). A file that cannot be made or locked: a
  // lock that holds nothing and is not busy. With `looked` (a lock file that
  // exclusiveHolder looks at) an exclusive taker that meets a holder tries
  // again for a few milliseconds, since a look holds the lock for a moment.
  static FolderLock tryAcquire(std::string path, Mode mode, bool looked = false);

  // The process id written in the lock file `path` when a holder holds it
  // exclusively; nothing when no one does or the file does not exist. The
  // file is not created; it is held shared for a moment, which a taker told
  // of the looks (`looked`) waits out.
  static std::optional<std::string> exclusiveHolder(const std::string& path);

  // The lock file of `program` in `folder` ("<folder>/<program>.lock").
  static std::string lockFileOf(std::string_view program, const std::string& folder);

  bool held() const { return descriptor_ >= 0; }
  // Another holder had the lock (tryAcquire).
  bool busy() const { return !holder_.empty(); }
  const std::string& holder() const { return holder_; }

 private:
  void release();

  int descriptor_ = -1;
  std::string path_;
  std::string holder_;  // the process id of the holder that refused us
};

}  // namespace toolchain

#endif  // PLATFORM_FOLDER_LOCK_H_
