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
#ifndef PLATFORM_FOLDER_LOCK_H_
#define PLATFORM_FOLDER_LOCK_H_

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
  // failures.
  static FolderLock acquire(std::string_view program, const std::string& folder, Mode mode);

  bool held() const { return descriptor_ >= 0; }

 private:
  void release();

  int descriptor_ = -1;
  std::string path_;
};

}  // namespace toolchain

#endif  // PLATFORM_FOLDER_LOCK_H_
