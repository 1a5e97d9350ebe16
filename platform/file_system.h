// File-system queries and changes beyond plain reading and writing.
#ifndef PLATFORM_FILE_SYSTEM_H_
#define PLATFORM_FILE_SYSTEM_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace toolchain {

// What identifies one version of a file: when any field changes, the file
// may hold other content.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// Fills `identity` for the file at `path` and returns true; false when the
// path cannot be examined.
bool fileIdentity(const std::string& path, FileIdentity& identity);
// The identity of the open file `file` (what its descriptor refers to, however
// its path has been renamed over since); false when it cannot be found.
bool openFileIdentity(std::FILE* file, FileIdentity& identity);

// Creates `path` and every missing parent, like "mkdir -p". Returns true when
// the directory exists afterwards.
bool makeDirectories(const std::string& path);

// Removes the file at `path`; failures are ignored.
void removeFile(const std::string& path);

// Renames `from` to `to`, replacing `to` in one step. Returns false when that
// fails.
bool renameFile(const std::string& from, const std::string& to);

// Swaps the directories (or files) `first` and `second` in one step, so that
// anyone who opens either path finds the one or the other, never neither.
// Where the file system cannot swap, `second` is renamed aside and `first`
// into its place, and the old `second` ends up at `first`: a reader that
// opens `second` between the two renames finds nothing there. Returns false
// when neither way works (both paths are then as they were).
bool exchangePaths(const std::string& first, const std::string& second);

// Removes the regular files directly in the folder `path`, then the folder
// when it is empty; failures are ignored.
void removeFlatFolder(const std::string& path);

// The size in bytes of the file at `path`; 0 when it cannot be examined.
int64_t fileSize(const std::string& path);

// True when `path` names an existing file system entry.
bool pathExists(const std::string& path);

// Removes the empty directory at `path`; failures are ignored.
void removeEmptyDirectory(const std::string& path);

// The absolute path of the working directory; empty when it cannot be found.
std::string currentDirectory();

// The absolute path of the existing entry `path`, links resolved; `path`
// itself when it cannot be resolved.
std::string absolutePath(const std::string& path);

}  // namespace toolchain

#endif  // PLATFORM_FILE_SYSTEM_H_
