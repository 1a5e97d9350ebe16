// CollectionWalker visits every readable file below a directory, depth-first,
// one step at a time. Every walk of the tool chain goes through it: tarnix
// walks its document directories (through DocumentFeed, and the shard
// build's cut), marlet its query directory. Callers that hand the files to
// other threads keep the walk's order by taking the steps on one thread.
//
// Entries are taken in byte order of their names and joined to the directory
// with exactly one "/", so two walks of an unchanged tree give the same paths
// in the same order on every machine. Each entry is classified by its full
// path: a readable regular file is a file step; a directory is walked at
// the point where it stands among its parent's entries, unless it is already
// on the current descent path (a symbolic-link loop), which is skipped
// silently; anything else (unreadable file, FIFO, socket, device, dangling
// link) is never opened and is a skipped step, as is a directory that cannot
// be listed. The caller reports a skipped step with reportSkipped: the line
// "Invalid File Handle. GetLastError reports <code>" on standard output,
// followed by the detail line "<program>: skipped '<path>': <reason>" on
// standard error.
//
// A walk whose root is itself a readable regular file has one step: that
// file, its path exactly as given (a collection that comes as one file).
#ifndef PLATFORM_COLLECTION_WALKER_H_
#define PLATFORM_COLLECTION_WALKER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace toolchain {

class ProgressMeter;

class CollectionWalker {
 public:
  struct Step {
    // A readable file: `path` is its full path. Otherwise `path` is the
    // entry the walk skips here, and the caller reports it with
    // reportSkipped(path, invalidHandleCode).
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
  // tree has been visited. The walk keeps an explicit stack, so the depth of
  // a tree is bounded only by memory.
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

// Prints the report of a step that is not a file: the line on standard output, then the detail line
// (naming `path` and the reason) on standard error. `liveLine` is the meter of the pass that walks,
// whose line is erased first; null when no meter draws.
void reportSkipped(const std::string& path, int code, ProgressMeter* liveLine = nullptr);

}  // namespace toolchain

#endif  // PLATFORM_COLLECTION_WALKER_H_
