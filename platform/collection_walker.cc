#include "platform/collection_walker.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/path_separator.h"

namespace {

void reportInvalidHandle(int code) {
  std::printf("Invalid File Handle. GetLastError reports %d\n", code);
}

// One directory being walked: its path (ending with the separator), its
// sorted entry names, the next entry to take and its identity.
struct Frame {
  std::string prefix;
  std::vector<std::string> names;
  size_t nextEntry = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Lists `path` into a new frame on `stack`; reports a failure instead.
void enter(std::vector<Frame>& stack, const std::string& path, const EntryInfo& info) {
  Frame frame;
  int failure = listDirectory(path, frame.names);
  if (failure != 0) {
    reportInvalidHandle(failure);
    return;
  }
  frame.prefix = path;
  if (frame.prefix.empty() || frame.prefix.back() != kPathSeparator) {
    frame.prefix.push_back(kPathSeparator);
  }
  frame.device = info.device;
  frame.inode = info.inode;
  stack.push_back(std::move(frame));
}

bool onDescentPath(const std::vector<Frame>& stack, const EntryInfo& info) {
  for (const Frame& frame : stack) {
    if (frame.device == info.device && frame.inode == info.inode) return true;
  }
  return false;
}

}  // namespace

void walkCollection(const std::string& directory, const PerFileOperation& perFile) {
  std::vector<Frame> stack;
  enter(stack, directory, classifyEntry(directory));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.nextEntry == top.names.size()) {
      stack.pop_back();
      continue;
    }
    std::string path = top.prefix + top.names[top.nextEntry++];
    EntryInfo info = classifyEntry(path);
    switch (info.kind) {
      case EntryKind::kReadableFile:
        perFile(path);
        break;
      case EntryKind::kDirectory:
        if (!onDescentPath(stack, info)) enter(stack, path, info);
        break;
      case EntryKind::kOther:
        reportInvalidHandle(info.errorCode);
        break;
    }
  }
}
