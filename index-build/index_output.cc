/*
 * Holds the file steps of a build's output: making folders, copying the stopword table, writing
 * document origins and clearing old shard folders. Functions that take a WrittenBytes pass it the
 * bytes they put in the file, and accept null when the caller does not need them. Failures to make
 * a folder or copy a file end in a FatalError, while an unreadable index directory just leaves
 * nothing to clear.
 */
#include "index-build/index_output.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "index-directory/index_directory.h"
#include "index-directory/shard_manifest.h"
#include "index-text/document_origin_file.h"
#include "index-text/written_bytes.h"
#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "text-analysis/hashed_stopword_file.h"

namespace toolchain {

void makeDirectoryOrFail(const std::string& directory) {
  if (!makeDirectories(directory)) {
    failWith({.kind = ErrorKind::kFolderNotCreated, .path = directory, .errorNumber = errno});
  }
}

void copyFileOrFail(const std::string& from, const std::string& to, WrittenBytes* written) {
  File source = File::openForReading(from);
  if (!source.isOpen())
    failWith({.kind = ErrorKind::kInputFileFailed,
              .path = from,
              .errorNumber = errno,
              .detail = failureDetail("cannot open", from, errno)});
  AtomicFile target = AtomicFile::create(to);
  if (!target.isOpen()) failOutputFile(to, target);
  std::vector<char> buffer(size_t{1} << 20);
  bool ok = true;
  for (;;) {
    size_t got = std::fread(buffer.data(), 1, buffer.size(), source.get());
    if (got > 0) {
      // The write stands before ok, so it runs for every block, and one failure keeps ok false to
      // the end.
      ok = target.write(std::string_view(buffer.data(), got)) && ok;
      if (written != nullptr) written->add(std::string_view(buffer.data(), got));
    }
    // A short read means end of file or an error, which ferror separates below. A file of exactly
    // 1 MiB takes a second read that returns 0.
    if (got < buffer.size()) break;
  }
  if (std::ferror(source.get())) {
    failWith({.kind = ErrorKind::kInputFileFailed,
              .path = from,
              .errorNumber = errno,
              .detail = failureDetail("cannot read", from, errno)});
  }
  // A failed write short-circuits the commit, so an incomplete copy does not replace the target.
  if (!ok || !target.commit()) failOutputFile(to, target);
}

void writeStopwordTable(bool skipStopwords, const std::string& docsDirectory,
                        WrittenBytes* written) {
  // The stopword table the run indexed with, so that a query program needs
  // no hashed.dat of its own; an empty table when no stopwords were removed.
  const std::string stopwords = ShardManifest::join(docsDirectory, kHashedStopwordFile);
  if (!skipStopwords) {
    copyFileOrFail(HashedStopwordFile::path(), stopwords, written);
  } else {
    writeFileOrFail(stopwords, "");
    // Set to the fresh state, which stands for a file of no bytes.
    if (written != nullptr) *written = WrittenBytes();
  }
}

void removeShardFoldersOutside(const std::string& indexDirectory, const ShardManifest& keep) {
  std::vector<std::string> names;
  if (listDirectory(indexDirectory, names) != 0) return;
  for (const std::string& name : names) {
    // Selects the candidates for removal: kShardRowsFolder and names shaped like shard folders,
    // but not kWholeDirectory. Everything else in the directory is left alone, and so is a
    // candidate that the manifest lists.
    if (name != kShardRowsFolder &&
        (name == ShardManifest::kWholeDirectory || !ShardManifest::isShardFolderName(name))) {
      continue;
    }
    bool kept = false;
    for (const ShardManifest::Shard& shard : keep.shards) kept = kept || shard.folder == name;
    if (kept) continue;
    const std::string folder = ShardManifest::join(indexDirectory, name);
    // The inner folder goes first, since a directory must be empty before it can be removed.
    removeFlatFolder(ShardManifest::join(folder, kDocsFolder));
    removeFlatFolder(folder);
  }
}

void reportSkippedDuplicates(int64_t count) {
  if (count == 0) return;
  std::fflush(stdout);
  std::fprintf(stderr, "tarnix: %lld %s with a repeated id left out (--skip-duplicates)\n",
               static_cast<long long>(count), count == 1 ? "record" : "records");
}

void writeDocumentOrigins(const DocumentOrigins& origins, const std::string& docsDirectory,
                          WrittenBytes* written) {
  const std::string path = ShardManifest::join(docsDirectory, kDocumentOriginFile);
  if (origins.empty()) {
    // An earlier build may have left this file in the same directory, and its origins would not
    // belong to the new documents.
    removeFile(path);
  } else {
    const std::string bytes = origins.write(path);
    if (written != nullptr) written->add(bytes);
  }
}

}  // namespace toolchain
