#include "index-directory/long_path_file.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/record_file.h"

namespace toolchain {

bool writeLongPathFile(const DocumentIndex& index, const std::string& path) {
  std::string text;
  for (int slot = 0; slot < DocumentIndex::kDocumentSlots; ++slot) {
    const std::string_view slotPath = index.slotPath(slot);
    if (slotPath.size() >= static_cast<size_t>(DocumentIndex::kSlotBytes)) {
      appendRecord(text, {slot}, slotPath);
    }
  }
  if (text.empty()) return false;
  writeFileOrFail(path, text);
  return true;
}

namespace {

// The paths of the records `reader` reads from the file `path`.
std::unordered_map<int32_t, std::string> pathsOf(const std::string& path, RecordReader& reader) {
  std::unordered_map<int32_t, std::string> paths;
  std::vector<int64_t> numbers;
  std::string_view text;
  bool inRange = true;
  while (inRange && reader.next(1, numbers, text)) {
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
