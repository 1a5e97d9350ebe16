/*
 * Turns a list of shard folders and document counts into text, one "folder count" line per shard,
 * and back, and derives folder names and docs paths for the shards. Reading goes through parse,
 * which stops at the first bad line and lets through only names that isShardFolderName accepts.
 * generationOf relies on that check, as it takes the characters after the mark to be digits.
 */
#include "index-directory/shard_manifest.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_format.h"

namespace toolchain {

// Pads with zeros to four digits and leaves longer numbers alone: index 1 with generation 12 gives
// "shard-0001-g12", and generation 0 adds no suffix.
std::string ShardManifest::folderName(int64_t index, int64_t generation) {
  std::string number = std::to_string(index);
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  if (generation > 0) number += "-g" + std::to_string(generation);
  return kShardFolderPrefix + number;
}

int64_t ShardManifest::generationOf(const std::string& folder) {
  const size_t mark = folder.find("-g");
  if (mark == std::string::npos) return 0;
  int64_t generation = 0;
  for (size_t i = mark + 2; i < folder.size(); ++i) {
    generation = generation * 10 + (folder[i] - '0');
  }
  return generation;
}

std::string ShardManifest::join(const std::string& directory, const std::string& name) {
  return IndexDirectory::join(directory, name);
}

std::string ShardManifest::docsOf(const std::string& directory, const Shard& shard) {
  // The whole directory can stand as a shard of its own, and its docs folder then lies directly
  // below `directory`.
  if (shard.folder == kWholeDirectory) return IndexDirectory::join(directory, kDocsFolder);
  return IndexDirectory::join(IndexDirectory::join(directory, shard.folder), kDocsFolder);
}

std::string ShardManifest::relativeDocsOf(const Shard& shard) {
  if (shard.folder == kWholeDirectory) return kDocsFolder;
  return IndexDirectory::join(shard.folder, kDocsFolder);
}

void ShardManifest::write(const std::string& path, WrittenBytes* written) const {
  std::string text;
  for (const Shard& shard : shards) {
    text += shard.folder;
    text.push_back(' ');
    appendInteger(text, shard.documents);
    text.push_back('\n');
  }
  writeFileOrFail(path, text);
  if (written != nullptr) *written = WrittenBytes::of(text);
}

bool ShardManifest::isShardFolderName(const std::string& folder) {
  if (folder == kWholeDirectory) return true;
  constexpr std::string_view kPrefix = "shard-";
  if (!folder.starts_with(kPrefix)) return false;
  auto digits = [](std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  std::string_view rest = std::string_view(folder).substr(kPrefix.size());
  const size_t mark = rest.find("-g");
  if (mark != std::string_view::npos) {
    // A generation: 1 and up, without leading zeros, at most 18 digits.
    const std::string_view generation = rest.substr(mark + 2);
    // 18 digits stay below the int64_t maximum of about 9.2 * 10^18, so generationOf cannot
    // overflow on an accepted name. digits refuses empty text, which makes generation[0] valid.
    if (!digits(generation) || generation[0] == '0' || generation.size() > 18) return false;
    rest = rest.substr(0, mark);
  }
  // In "shard-01-g2" the suffix passes, but the "01" left over has fewer than four digits, so the
  // name is refused.
  return rest.size() >= 4 && digits(rest);
}

ShardManifest ShardManifest::read(const std::string& path) {
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) {
    failWith({.kind = ErrorKind::kManifestUnopened,
              .path = path,
              .errorNumber = errno,
              .detail = failureDetail("cannot open", path, errno)});
  }
  std::string text;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
  return parse(path, text);
}

ShardManifest ShardManifest::parse(const std::string& path, std::string_view text) {
  ShardManifest manifest;
  // The folders met so far: a manifest that names one twice would rank its
  // documents twice.
  std::unordered_set<std::string> folders;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = dropCarriageReturn(text.substr(0, end));
    // A last line without a newline is still taken; an empty line has no blank and is refused
    // below.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t blank = line.find(' ');
    bool ok = blank != std::string_view::npos && blank > 0 && blank + 1 < line.size();
    Shard shard;
    if (ok) {
      shard.folder = std::string(line.substr(0, blank));
      ok = shard.folder.find('/') == std::string::npos && shard.folder != "..";
      for (char c : line.substr(blank + 1)) {
        // The bound is tested before each further digit is added, so the count stays near 10 *
        // 2^40 at most, far inside int64_t. `ok` is not set back to true here, so a folder refused
        // above stays refused.
        if (c < '0' || c > '9' || shard.documents > (int64_t{1} << 40)) {
          ok = false;
          break;
        }
        shard.documents = shard.documents * 10 + (c - '0');
      }
    }
    auto badLine = [&](std::string detail) {
      failWith({.kind = ErrorKind::kBadManifestLine,
                .path = path,
                .detail = std::move(detail),
                .value = std::string(line)});
    };
    if (!ok) badLine("");
    if (!isShardFolderName(shard.folder)) {
      badLine("'" + shard.folder + "' in '" + path + "' is not a shard folder tarnix writes");
    }
    // The insert has to come before the move below, which takes the name out of `shard`.
    if (!folders.insert(shard.folder).second) {
      badLine("the shard folder '" + shard.folder + "' is listed twice in '" + path + "'");
    }
    manifest.shards.push_back(std::move(shard));
  }
  return manifest;
}

}  // namespace toolchain
