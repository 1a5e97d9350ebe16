// The operating-system calls of the tool chain, kept in this one folder:
// listing a directory and classifying its entries. Everything above this
// layer sees plain byte-string paths joined with kPathSeparator
// (platform/path_separator.h).
#ifndef PLATFORM_DIRECTORY_LISTING_H_
#define PLATFORM_DIRECTORY_LISTING_H_

#include <cstdint>
#include <string>
#include <vector>

namespace toolchain {

// Lists the entry names of `directory`, without "." and "..", sorted in byte
// order so that every machine walks a tree the same way. Returns 0 on
// success, else the errno code of the failure (names is then empty).
int listDirectory(const std::string& directory, std::vector<std::string>& names);

enum class EntryKind {
  kReadableFile,  // a regular file that can be opened for reading
  kDirectory,     // a directory (possibly reached through a symbolic link)
  kOther,         // anything else: see EntryInfo::errorCode
};

struct EntryInfo {
  EntryKind kind = EntryKind::kOther;
  // For kOther: the errno code that describes why the entry is not handled:
  // that of a failing stat (2 for a dangling link), 13 for an unreadable
  // regular file, 20 for any other entry that is not a directory.
  int errorCode = 0;
  // Identity of the entry (valid when stat succeeded), to detect loops.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Returns 0 when `directory` can be opened for listing, else the errno code
// of the failure (ENOTDIR for a file). Lists nothing.
int checkDirectory(const std::string& directory);

// Classifies the entry at the full path `path`, following symbolic links.
// Never opens anything that could block (FIFOs, devices).
EntryInfo classifyEntry(const std::string& path);

}  // namespace toolchain

#endif  // PLATFORM_DIRECTORY_LISTING_H_
