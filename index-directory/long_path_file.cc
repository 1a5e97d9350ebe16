/*
 * Carries document paths too long for their slots between memory and a file of records. One scan,
 * visitLongPaths, picks them for both the file and the in-memory map, and one loop, pathsOf,
 * checks the records whether they come from a file or from bytes, so each pair agrees.
 */
#include "index-directory/long_path_file.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/record_file.h"

namespace toolchain {

namespace {

// Calls `take` with each slot whose path the long-path file keeps, in slot
// order.
template <typename Take>
void visitLongPaths(const DocumentIndex& index, Take take) {
  for (int slot = 0; slot < DocumentIndex::kDocumentSlots; ++slot) {
    const std::string_view slotPath = index.slotPath(slot);
    // A path fits its slot only while it is shorter than kSlotBytes, so one of exactly that size
    // already belongs in the file.
    if (slotPath.size() >= static_cast<size_t>(DocumentIndex::kSlotBytes)) take(slot, slotPath);
  }
}

}  // namespace

bool writeLongPathFile(const DocumentIndex& index, const std::string& path, WrittenBytes* written) {
  std::string text;
  visitLongPaths(
      index, [&](int slot, std::string_view slotPath) { appendRecord(text, {slot}, slotPath); });
  // No record means no file, and `written` is then left untouched.
  if (text.empty()) return false;
  writeFileOrFail(path, text);
  if (written != nullptr) *written = WrittenBytes::of(text);
  return true;
}

std::unordered_map<int32_t, std::string> longPathsOf(const DocumentIndex& index) {
  std::unordered_map<int32_t, std::string> paths;
  visitLongPaths(index, [&](int slot, std::string_view slotPath) {
    paths.emplace(static_cast<int32_t>(slot), std::string(slotPath));
  });
  return paths;
}

namespace {

// The paths of the records `reader` reads from the file `path`.
std::unordered_map<int32_t, std::string> pathsOf(const std::string& path, RecordReader& reader) {
  std::unordered_map<int32_t, std::string> paths;
  std::vector<int64_t> numbers;
  std::string_view text;
  bool inRange = true;
  while (inRange && reader.next(1, numbers, text)) {
    // The check runs on the 64-bit number, before the cast to int32_t could wrap a large one into
    // range. Of two records for one slot, the later wins.
    inRange = numbers[0] >= 0 && numbers[0] < DocumentIndex::kDocumentSlots;
    if (inRange) paths[static_cast<int32_t>(numbers[0])] = std::string(text);
  }
  if (reader.malformed() || !inRange) {
    failWith({.kind = ErrorKind::kBadLongPathFile, .path = path});
  }
  return paths;
}

}  // namespace

std::unordered_map<int32_t, std::string> readLongPathFile(const std::string& path) {
  RecordReader reader(path);
  if (!reader.isOpen()) return {};
  return pathsOf(path, reader);
}

std::unordered_map<int32_t, std::string> parseLongPathFile(const std::string& path,
                                                           std::string bytes) {
  RecordReader reader = RecordReader::ofBytes(std::move(bytes));
  return pathsOf(path, reader);
}

}  // namespace toolchain
