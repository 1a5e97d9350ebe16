// walkCollection visits every readable file below a directory, depth-first,
// and hands the full path of each to a per-file operation. It is the only
// way files enter the tool chain: tarnix walks its document directories with
// it and marlet its query directory.
//
// Entries are taken in byte order of their names and joined to the directory
// with exactly one "/", so two walks of an unchanged tree give the same paths
// in the same order on every machine. Each entry is classified by its full
// path: a readable regular file goes to `perFile`; a directory is walked at
// the point where it stands among its parent's entries, unless it is already
// on the current descent path (a symbolic-link loop), which is skipped
// silently; anything else (unreadable file, FIFO, socket, device, dangling
// link) is never opened and gets the line
// "Invalid File Handle. GetLastError reports <code>" on standard output, as
// does a directory that cannot be listed, followed by the detail line
// "<program>: skipped '<path>': <reason>" on standard error.
#ifndef PLATFORM_COLLECTION_WALKER_H_
#define PLATFORM_COLLECTION_WALKER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using PerFileOperation = std::function<void(const std::string& path)>;

// CollectionWalker is the same walk taken one step at a time, for callers
// that hand the files to other threads but must keep the walk's order: each
// step is either a readable file or the line the walk prints at that point.
class CollectionWalker {
 public:
  struct Step {
    // A readable file: `path` is its full path. Otherwise `path` is the
    // entry the walk skips here with reportSkipped.
    bool isFile = false;
    std::string path;
    int invalidHandleCode = 0;
  };

  // A walk of `directory` (with or without a trailing "/"); the listing of
  // `directory` itself happens at the first call of next().
  explicit CollectionWalker(std::string directory);
  CollectionWalker(const CollectionWalker&) = delete;
  CollectionWalker& operator=(const CollectionWalker&) = delete;
  ~CollectionWalker();

  // Fills `step` with the next step and returns true; false when the whole
  // tree has been visited.
  bool next(Step& step);

 private:
  struct Frame;
  std::string directory_;
  bool started_ = false;
  std::vector<Frame> stack_;
  // A listing failure found while entering a directory, reported as the next
  // step, and that directory.
  int pending_failure_ = 0;
  std::string pending_path_;
};

// Prints what the walk prints for a step that is not a file: the line on
// standard output, then the detail line (naming `path` and the reason) on
// standard error.
void reportSkipped(const std::string& path, int code);

// Walks `directory` (with or without a trailing "/"). Returns when the whole
// tree has been visited. The walk keeps an explicit stack, so the depth of a
// tree is bounded only by memory. Exceptions thrown by `perFile` pass through.
void walkCollection(const std::string& directory, const PerFileOperation& perFile);

#endif  // PLATFORM_COLLECTION_WALKER_H_
