/*
 * Turns a directory tree into a sequence of steps without recursion: next() resumes from a stack
 * of listed directories, returns at a file or a skipped entry, and pushes a frame when it meets a
 * subdirectory. A directory that cannot be listed is parked in the pending pair and handed out on
 * the loop's next turn, so one place reports both a failed root and a failed subdirectory.
 * Printing is left to the caller, through reportSkipped.
 */
#include "platform/collection_walker.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/detail_line.h"
#include "base/progress_meter.h"
#include "platform/directory_listing.h"
#include "platform/path_separator.h"

namespace toolchain {

// One directory being walked: its path (ending with the separator), its
// sorted entry names, the next entry to take and its identity.
struct CollectionWalker::Frame {
  std::string prefix;
  std::vector<std::string> names;
  size_t nextEntry = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};

namespace {

// Lists `path` into a new frame on `stack`; returns the failure code
// instead (0 on success).
template <typename Frame>
int enter(std::vector<Frame>& stack, const std::string& path, const EntryInfo& info) {
  Frame frame;
  int failure = listDirectory(path, frame.names);
  // The stack is untouched on failure, so the parent stays on top and the walk goes on with its
  // following entry.
  if (failure != 0) return failure;
  frame.prefix = path;
  if (frame.prefix.empty() || frame.prefix.back() != kPathSeparator) {
    frame.prefix.push_back(kPathSeparator);
  }
  frame.device = info.device;
  frame.inode = info.inode;
  stack.push_back(std::move(frame));
  return 0;
}

template <typename Frame>
bool onDescentPath(const std::vector<Frame>& stack, const EntryInfo& info) {
  // Only open frames are compared, so a directory linked from two siblings is walked under both
  // names.
  for (const Frame& frame : stack) {
    if (frame.device == info.device && frame.inode == info.inode) return true;
  }
  return false;
}

}  // namespace

void reportSkipped(const std::string& path, int code, ProgressMeter* liveLine) {
  if (liveLine != nullptr) liveLine->eraseLine();
  std::printf("Invalid File Handle. GetLastError reports %d\n", code);
  printDetailLine("skipped '" + path + "': " + errorText(code));
}

CollectionWalker::CollectionWalker(std::string directory) : directory_(std::move(directory)) {}

// Defined here because destroying the vector of frames needs the complete Frame type.
CollectionWalker::~CollectionWalker() = default;

bool CollectionWalker::next(Step& step) {
  if (!started_) {
    started_ = true;
    const EntryInfo root = classifyEntry(directory_);
    if (root.kind == EntryKind::kReadableFile) {
      // A collection that is one file: that file, named as given.
      step.isFile = true;
      step.path = directory_;
      step.invalidHandleCode = 0;
      return true;
    }
    pending_failure_ = enter(stack_, directory_, root);
    pending_path_ = directory_;
  }
  for (;;) {
    if (pending_failure_ != 0) {
      step.isFile = false;
      step.path = std::move(pending_path_);
      step.invalidHandleCode = pending_failure_;
      pending_failure_ = 0;
      return true;
    }
    if (stack_.empty()) return false;
    Frame& top = stack_.back();
    if (top.nextEntry == top.names.size()) {
      stack_.pop_back();
      continue;
    }
    // The index moves on first, so the parent later resumes behind this entry. enter() may
    // reallocate the stack and leave `top` dangling, so nothing reads it after that call.
    std::string path = top.prefix + top.names[top.nextEntry++];
    EntryInfo info = classifyEntry(path);
    switch (info.kind) {
      case EntryKind::kReadableFile:
        step.isFile = true;
        step.path = std::move(path);
        step.invalidHandleCode = 0;
        return true;
      case EntryKind::kDirectory:
        if (!onDescentPath(stack_, info)) {
          pending_failure_ = enter(stack_, path, info);
          pending_path_ = std::move(path);
        }
        break;
      case EntryKind::kOther:
        step.isFile = false;
        step.path = std::move(path);
        step.invalidHandleCode = info.errorCode;
        return true;
    }
  }
}

}  // namespace toolchain
