/*
 * Wraps the POSIX calls that examine, create, rename and remove file system entries, and reports
 * failure as false, 0 or an empty string instead of an errno code. The functions share no state,
 * so an answer describes the moment of the call and can be outdated when the caller acts on it.
 * Queries by path follow symbolic links, while emptying a flat folder judges the links themselves.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/directory_listing.h"

namespace toolchain {

bool fileIdentity(const std::string& path, FileIdentity& identity) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  identity.device = static_cast<uint64_t>(status.st_dev);
  identity.inode = static_cast<uint64_t>(status.st_ino);
  identity.size = static_cast<int64_t>(status.st_size);
  identity.modifiedSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
  identity.modifiedNanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
  return true;
}

// A null `file` gives false before fileno is reached, so the result of a failed fopen may be
// passed in.
bool openFileIdentity(std::FILE* file, FileIdentity& identity) {
  struct stat status;
  if (file == nullptr || fstat(fileno(file), &status) != 0) return false;
  identity.device = static_cast<uint64_t>(status.st_dev);
  identity.inode = static_cast<uint64_t>(status.st_ino);
  identity.size = static_cast<int64_t>(status.st_size);
  identity.modifiedSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
  identity.modifiedNanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
  return true;
}

bool makeDirectories(const std::string& path) {
  if (path.empty()) return false;
  // Create each prefix that ends before a separator, then the whole path.
  for (size_t i = 1; i <= path.size(); ++i) {
    // For "a/b" the prefixes are "a" (i = 1) and "a/b" (i = 3); starting at 1 keeps the leading
    // '/' of an absolute path from giving an empty prefix.
    if (i < path.size() && path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // mkdir also reports EEXIST when a plain file has the name, so only this check proves a
  // directory.
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void removeFile(const std::string& path) { std::remove(path.c_str()); }

bool pathExists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

bool renameFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool exchangePaths(const std::string& first, const std::string& second) {
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) {
    return true;
  }
  // The process id keeps the aside names of two runs apart.
  const std::string aside = second + ".old-" + std::to_string(::getpid());
  if (std::rename(second.c_str(), aside.c_str()) != 0) return false;
  if (std::rename(first.c_str(), second.c_str()) != 0) {
    // `second` is already aside here, so it is moved back to its place.
    std::rename(aside.c_str(), second.c_str());
    return false;
  }
  return std::rename(aside.c_str(), first.c_str()) == 0;
}

void removeFlatFolder(const std::string& path) {
  std::vector<std::string> names;
  if (listDirectory(path, names) == 0) {
    for (const std::string& name : names) {
      std::string entry = path;
      entry += '/';
      entry += name;
      struct stat status;
      // lstat sees a link to a directory as a link: the link goes, its target stays.
      if (lstat(entry.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) unlink(entry.c_str());
    }
  }
  // rmdir refuses a folder that still has entries, so a subdirectory skipped above keeps it.
  rmdir(path.c_str());
}

int64_t fileSize(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return 0;
  return static_cast<int64_t>(status.st_size);
}

void removeEmptyDirectory(const std::string& path) { rmdir(path.c_str()); }

std::string currentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return std::string();
    // ERANGE means the path did not fit: 4096 bytes become 8192, and so on.
    buffer.resize(buffer.size() * 2);
  }
}

std::string absolutePath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, hence the free after the copy.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string absolute(resolved);
  std::free(resolved);
  return absolute;
}

}  // namespace toolchain
