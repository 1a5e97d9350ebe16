// IndexOrigin records the folder tarnix ran in beside an index, in
// DIR/docs/origin: one line, that folder's path relative to DIR (absolute
// when no relative path leads there). Document paths in the index are as
// tarnix was given them, often relative to that folder; with the record a
// reader started elsewhere can still open them.
#ifndef INDEX_DIRECTORY_INDEX_ORIGIN_H_
#define INDEX_DIRECTORY_INDEX_ORIGIN_H_

#include <string>

namespace toolchain {

struct IndexOrigin {
  // The file's path below the index directory `traceDirectory`.
  static std::string pathIn(const std::string& traceDirectory);

  // Records the current working folder for `traceDirectory`, in the docs
  // directory of `writeRoot` (a stand-in for `traceDirectory` that a build
  // stages its files in; empty: `traceDirectory` itself), which must exist.
  // Throws FatalError "Error opening file: <path>\n" (standard output,
  // status -1) when it cannot be written.
  static void write(const std::string& traceDirectory, const std::string& writeRoot = "");

  // The folder recorded for `traceDirectory`, as a path usable from the
  // current working folder; empty when the index has no record (or the
  // path names something other than a regular file, which is never waited
  // for).
  static std::string read(const std::string& traceDirectory);
};

}  // namespace toolchain

#endif  // INDEX_DIRECTORY_INDEX_ORIGIN_H_
