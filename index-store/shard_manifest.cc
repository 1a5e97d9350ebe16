/*
 * Reads and writes the list of an index's shards, one line each with folder name, blank and
 * document count, and builds the paths of their folders. Reading is strict: the first malformed
 * line ends in an error instead of being skipped, so a shard is not dropped silently.
 */
#include "index-store/shard_manifest.h"

#include <cstdio>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_format.h"

std::string ShardManifest::folderName(int64_t index) {
  std::string number = std::to_string(index);
  // Pads to four digits, so 7 gives "0007"; 12345 stays as it is.
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  return kShardFolderPrefix + number;
}

std::string ShardManifest::join(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string ShardManifest::docsOf(const std::string& directory, const Shard& shard) {
  // This folder name marks a shard that is the directory itself, so no folder is put in between.
  if (shard.folder == kWholeDirectory) return join(directory, kDocsFolder);
  return join(join(directory, shard.folder), kDocsFolder);
}

void ShardManifest::write(const std::string& path) const {
  std::string text;
  for (const Shard& shard : shards) {
    text += shard.folder;
    text.push_back(' ');
    appendInteger(text, shard.documents);
    text.push_back('\n');
  }
  if (!writeFileAtomically(path, text)) {
    failOnStdout("Error opening file: " + path + "\n", -1);
  }
}

ShardManifest ShardManifest::read(const std::string& path) {
  File file = File::openForReading(path);
  if (!file.isOpen()) failOnStderr("Error: Unable to open shard manifest '" + path + "'\n", 1);
  ShardManifest manifest;
  LineReader reader(file.get());
  std::string_view line;
  while (reader.next(line)) {
    line = dropCarriageReturn(line);
    const size_t blank = line.find(' ');
    // Both sides of the blank must have text, so an empty line is an error too.
    bool ok = blank != std::string_view::npos && blank > 0 && blank + 1 < line.size();
    Shard shard;
    if (ok) {
      shard.folder = std::string(line.substr(0, blank));
      // The folder must be a single name directly below the index directory.
      ok = shard.folder.find('/') == std::string::npos && shard.folder != "..";
      for (char c : line.substr(blank + 1)) {
        // Testing before the multiplication keeps it from overflowing: a count of at most 2^40
        // grows to about 1.1e13, far below the int64_t limit.
        if (c < '0' || c > '9' || shard.documents > (int64_t{1} << 40)) {
          ok = false;
          break;
        }
        shard.documents = shard.documents * 10 + (c - '0');
      }
    }
    if (!ok) failOnStderr("Error: bad shard manifest line '" + std::string(line) + "'\n", 1);
    manifest.shards.push_back(std::move(shard));
  }
  return manifest;
}
