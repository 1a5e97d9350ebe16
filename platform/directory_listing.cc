#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/file.h"

namespace toolchain {

namespace {

// opendir for a path of any length (see openPathOfAnyLength).
DIR* openDirectory(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (dir != nullptr || errno != ENAMETOOLONG) return dir;
  const int descriptor = openPathOfAnyLength(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  dir = fdopendir(descriptor);
  if (dir == nullptr) {
    const int failure = errno;
    close(descriptor);
    errno = failure;
  }
  return dir;
}

// stat for a path of any length.
int statAnyLength(const std::string& path, struct stat& status) {
  if (stat(path.c_str(), &status) == 0) return 0;
  if (errno != ENAMETOOLONG) return -1;
  const int descriptor = openPathOfAnyLength(path, O_PATH | O_CLOEXEC);
  if (descriptor < 0) return -1;
  const int result = fstat(descriptor, &status);
  const int failure = errno;
  close(descriptor);
  errno = failure;
  return result;
}

}  // namespace

int listDirectory(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = openDirectory(directory);
  if (dir == nullptr) return errno;
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  int failure = errno;
  closedir(dir);
  // std::string compares as unsigned bytes, which is byte order.
  std::sort(names.begin(), names.end());
  if (failure != 0) names.clear();
  return failure;
}

int checkDirectory(const std::string& directory) {
  DIR* dir = openDirectory(directory);
  if (dir == nullptr) return errno;
  closedir(dir);
  return 0;
}

EntryInfo classifyEntry(const std::string& path) {
  EntryInfo info;
  struct stat status;
  if (statAnyLength(path, status) != 0) {
    info.errorCode = errno;
    return info;
  }
  info.device = static_cast<uint64_t>(status.st_dev);
  info.inode = static_cast<uint64_t>(status.st_ino);
  if (S_ISDIR(status.st_mode)) {
    info.kind = EntryKind::kDirectory;
    return info;
  }
  if (!S_ISREG(status.st_mode)) {
    info.errorCode = ENOTDIR;
    return info;
  }
  // A regular file never blocks on open; O_NONBLOCK guards against a file
  // replaced by a FIFO between the stat and the open.
  int fd = openPathOfAnyLength(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    info.errorCode = errno == ENOENT ? ENOENT : EACCES;
    return info;
  }
  close(fd);
  info.kind = EntryKind::kReadableFile;
  return info;
}

}  // namespace toolchain
