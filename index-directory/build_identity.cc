/*
 * Records which files make up an index, with their sizes and content hashes, and later tests a
 * directory or bytes in memory against that record. On the writing side, entries come from hashing
 * files or from bytes measured while written, ofEntries derives the id from them, and write turns
 * the result into text. On the reading side, read loads that text, parse rebuilds the identity,
 * and check and checkBytes compare it with what is there. Hashes stay fixed-width hex strings
 * throughout, and every mismatch ends in refuseMixed, which does not return.
 */
#include "index-directory/build_identity.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_format.h"
#include "concurrency/parallel_for.h"
#include "index-directory/index_directory.h"
#include "index-text/written_bytes.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

// The line prefixes shared by write and parse. The trailing blank is part of each, so that what
// follows the prefix is the bare value.
constexpr std::string_view kBuild = "build ";
constexpr std::string_view kAnalysis = "analysis ";
constexpr std::string_view kLayout = "layout ";
constexpr std::string_view kFile = "file ";

// 64-bit FNV-1a, continued from `hash` over `bytes`.
uint64_t addBytes(uint64_t hash, std::string_view bytes) {
  return WrittenBytes::addToHash(hash, bytes);
}

// Zero-padded to 16 lowercase digits, so 255 becomes "00000000000000ff". Hashes are compared as
// strings and parse cuts them out by position, so the width must not vary.
std::string hexOf(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

constexpr uint64_t kHashStart = WrittenBytes::kHashStart;

// The size and hash of the file at `path`; false when it cannot be read.
bool hashFile(const std::string& path, int64_t& size, uint64_t& hash) {
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) return false;
  std::string chunk(size_t{1} << 20, '\0');
  size = 0;
  hash = kHashStart;
  for (;;) {
    const size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    hash = addBytes(hash, std::string_view(chunk.data(), got));
    size += static_cast<int64_t>(got);
    // A short read means the end of the file or an error, which the ferror test after the loop
    // tells apart. A file of exactly one chunk takes a second read of 0 bytes; an empty one ends
    // with size 0 and the start hash.
    if (got < chunk.size()) break;
  }
  return !std::ferror(file.get());
}

// A decimal size; false when `text` is not one.
bool parseSize(std::string_view text, int64_t& size) {
  // Eighteen digits stay below 10^18, which int64_t holds, so the loop cannot overflow. "120" goes
  // through 1, 12 and 120.
  if (text.empty() || text.size() > 18) return false;
  size = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::optional<BuildIdentity::Entry> BuildIdentity::measureFile(const std::string& directory,
                                                               const std::string& path) {
  Entry entry;
  entry.path = path;
  uint64_t hash = 0;
  if (!hashFile(IndexDirectory::join(directory, path), entry.size, hash)) return std::nullopt;
  entry.hash = hexOf(hash);
  return entry;
}

BuildIdentity::Entry BuildIdentity::entryOf(std::string path, const WrittenBytes& written) {
  Entry entry;
  entry.path = std::move(path);
  entry.size = written.size();
  entry.hash = hexOf(written.hash());
  return entry;
}

bool BuildIdentity::isContentFile(const std::string& path) {
  // Only the part after the last slash counts: "shard-0012/docs/model" gives "model", and a path
  // without a slash is taken whole.
  const size_t slash = path.rfind('/');
  const std::string_view name =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  return name == kVocabularyFile || name == kDocumentIndexFile || name == kModelFile ||
         name == kLongPathFileName;
}

uint64_t BuildIdentity::contentIdOf(const std::vector<Entry>& entries, bool splitHyphens) {
  // Two builds that made the same text have the same id (the same bytes on
  // every machine), any other two almost surely not. The files are named
  // by their base name: the folder a shard is written to does not change
  // what it holds, and an index of one shard has the text of one index.
  uint64_t hash = addBytes(kHashStart, splitHyphens ? "split-hyphens" : "default");
  for (const Entry& entry : entries) {
    if (!isContentFile(entry.path)) continue;
    const size_t slash = entry.path.rfind('/');
    // The blank and the newline keep neighbouring names and hashes from running together. Entries
    // are hashed in list order, so the same files listed in another order generally give another
    // id.
    hash = addBytes(hash, entry.path.substr(slash == std::string::npos ? 0 : slash + 1) + " " +
                              entry.hash + "\n");
  }
  // 0 stands for "no identity" in the readers' checks.
  return hash == 0 ? 1 : hash;
}

uint64_t BuildIdentity::idValue() const {
  // Sixteen digits of 4 bits fill the 64 bits exactly, so the loop loses nothing. Uppercase digits
  // are refused, as hexOf does not write them. The 0 returned for a bad id cannot be mistaken for
  // a real one, because contentIdOf does not return 0.
  if (id.size() != 16) return 0;
  uint64_t value = 0;
  for (char c : id) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return 0;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}

bool BuildIdentity::sameAs(const BuildIdentity& other) const {
  if (id != other.id || splitHyphens != other.splitHyphens || sharded != other.sharded ||
      files.size() != other.files.size()) {
    return false;
  }
  // Compared place by place: the same files in another order are a different record.
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].path != other.files[i].path || files[i].size != other.files[i].size ||
        files[i].hash != other.files[i].hash) {
      return false;
    }
  }
  return true;
}

BuildIdentity BuildIdentity::ofEntries(std::vector<Entry> entries, bool splitHyphens,
                                       bool sharded) {
  BuildIdentity identity;
  identity.splitHyphens = splitHyphens;
  identity.sharded = sharded;
  identity.files = std::move(entries);
  // The id is taken from identity.files because `entries` has been moved from by now.
  identity.id = hexOf(contentIdOf(identity.files, splitHyphens));
  return identity;
}

BuildIdentity BuildIdentity::measure(const std::string& directory,
                                     const std::vector<std::string>& paths, bool splitHyphens,
                                     bool sharded, int jobs, const std::vector<Entry>& known) {
  // Each file's entry in its place of `paths`: the files are hashed apart
  // (the largest alone takes as long as the rest together), then joined in
  // order.
  std::vector<std::optional<Entry>> entries(paths.size());
  parallelFor(jobs, paths.size(), [&](size_t i) {
    // A known entry is matched by its exact path and copied as it stands, so a file rewritten
    // since it was measured must not be in `known`. Each call writes only its own element of
    // `entries`, so the threads need no lock.
    auto given = std::find_if(known.begin(), known.end(),
                              [&](const Entry& entry) { return entry.path == paths[i]; });
    entries[i] = given != known.end() ? *given : measureFile(directory, paths[i]);
  });
  std::vector<Entry> found;
  for (std::optional<Entry>& entry : entries) {
    if (entry.has_value()) found.push_back(std::move(*entry));
  }
  return ofEntries(std::move(found), splitHyphens, sharded);
}

void BuildIdentity::write(const std::string& path) const {
  std::string text;
  text.append(kBuild).append(id).push_back('\n');
  text.append(kAnalysis).append(splitHyphens ? "split-hyphens" : "default").push_back('\n');
  text.append(kLayout).append(sharded ? "shards" : "single").push_back('\n');
  for (const Entry& entry : files) {
    text.append(kFile);
    appendInteger(text, entry.size);
    // The path goes last, where it may contain blanks without confusing parse, which finds the
    // other fields by the first blank and the fixed hash width.
    text.append(" ").append(entry.hash).append(" ").append(entry.path).push_back('\n');
  }
  writeFileOrFail(path, text);
}

std::optional<BuildIdentity> BuildIdentity::read(const std::string& directory) {
  const std::string path = IndexDirectory(directory).docsFile(kFileName);
  // Only a missing record gives no identity; one that exists but cannot be opened is refused, so
  // that the caller does not take the index for one without a record.
  if (!pathExists(path)) return std::nullopt;
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) refuseMixed(directory, failureDetail("cannot open", path, errno));
  std::string text;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
  return parse(directory, path, text);
}

BuildIdentity BuildIdentity::parse(const std::string& directory, const std::string& path,
                                   std::string_view text) {
  BuildIdentity identity;
  bool hasAnalysis = false;
  bool hasLayout = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a newline `end` is npos, and substr then takes the rest, so a last line that is not
    // terminated is still parsed.
    std::string_view line = dropCarriageReturn(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Stays false for a line with no known prefix, so blank and unknown lines are refused too. The
    // known lines may come in any order.
    bool ok = false;
    if (line.starts_with(kBuild)) {
      identity.id = std::string(line.substr(kBuild.size()));
      // Only the length is tested here; an id with other characters in it shows up as 0 from
      // idValue.
      ok = identity.id.size() == 16;
    } else if (line.starts_with(kAnalysis)) {
      const std::string_view value = line.substr(kAnalysis.size());
      identity.splitHyphens = value == "split-hyphens";
      ok = hasAnalysis = identity.splitHyphens || value == "default";
    } else if (line.starts_with(kLayout)) {
      const std::string_view value = line.substr(kLayout.size());
      // Refused at once, ahead of the general test, to give the reader a reason that fits a build
      // in progress.
      if (value == "unfinished") {
        refuseMixed(directory, "a tarnix build is writing it, or one did not finish");
      }
      identity.sharded = value == "shards";
      ok = hasLayout = identity.sharded || value == "single";
    } else if (line.starts_with(kFile)) {
      const std::string_view rest = line.substr(kFile.size());
      const size_t blank = rest.find(' ');
      Entry entry;
      // In "120 0123456789abcdef docs/model" the first blank is at 3, the hash fills 4 to 19, the
      // second blank is at 20 (blank + 17) and the path starts at 21 (blank + 18). The length test
      // demands at least one character of path and runs before rest[blank + 17] is read.
      ok = blank != std::string_view::npos && parseSize(rest.substr(0, blank), entry.size) &&
           rest.size() > blank + 18 && rest[blank + 17] == ' ';
      if (ok) {
        entry.hash = std::string(rest.substr(blank + 1, 16));
        entry.path = std::string(rest.substr(blank + 18));
        identity.files.push_back(std::move(entry));
      }
    }
    if (!ok) refuseMixed(directory, "its build file has the line '" + std::string(line) + "'");
  }
  // Each of the three header lines must have been seen, since the defaults of splitHyphens and
  // sharded would otherwise pass for recorded values.
  if (identity.id.empty() || !hasAnalysis || !hasLayout) {
    refuseMixed(directory, "its build file " + path + " is cut short");
  }
  return identity;
}

void BuildIdentity::check(const std::string& directory) const { check(directory, {}); }

void BuildIdentity::check(const std::string& directory,
                          const std::vector<std::string>& sizeOnly) const {
  // Looked up once per listed file: an index of many shards lists many.
  const std::unordered_set<std::string_view> leftToSize(sizeOnly.begin(), sizeOnly.end());
  for (const Entry& entry : files) {
    FileIdentity file;
    if (!fileIdentity(IndexDirectory::join(directory, entry.path), file)) {
      refuseMixed(directory, entry.path + " is missing");
    }
    // The size is compared first: it needs no reading, and the message can name both numbers.
    if (file.size != entry.size) {
      refuseMixed(directory, entry.path + " has " + std::to_string(file.size) + " bytes, build " +
                                 id + " wrote " + std::to_string(entry.size));
    }
    // The limit is inclusive: a file of exactly 1 MiB is still hashed, one byte more leaves it to
    // the size test above.
    if (entry.size <= kHashCheckedBytes && !leftToSize.contains(entry.path)) {
      int64_t size = 0;
      uint64_t hash = 0;
      // A file that can no longer be read is refused with the same message as one whose bytes
      // differ.
      if (!hashFile(IndexDirectory::join(directory, entry.path), size, hash) ||
          hexOf(hash) != entry.hash) {
        refuseMixed(directory, entry.path + " is not the file build " + id + " wrote");
      }
    }
  }
}

void BuildIdentity::checkBytes(const std::string& directory, const std::string& path,
                               std::string_view bytes) const {
  for (const Entry& entry : files) {
    if (entry.path != path) continue;
    if (static_cast<int64_t>(bytes.size()) != entry.size) {
      refuseMixed(directory, entry.path + " has " + std::to_string(bytes.size()) +
                                 " bytes, build " + id + " wrote " + std::to_string(entry.size));
    }
    // Hashed from the same start value as hashFile uses, so bytes in memory and bytes on disk are
    // held to the same recorded hash.
    if (entry.size <= kHashCheckedBytes && hexOf(addBytes(kHashStart, bytes)) != entry.hash) {
      refuseMixed(directory, entry.path + " is not the file build " + id + " wrote");
    }
  }
}

// Callers go on without a return after this call, and parse relies on it to keep malformed fields
// out of the result, so it must end the run.
void BuildIdentity::refuseMixed(const std::string& directory, const std::string& why) {
  failWith({.kind = ErrorKind::kIndexIncomplete, .path = directory, .value = why});
}

}  // namespace toolchain
