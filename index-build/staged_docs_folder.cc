#include "index-build/staged_docs_folder.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "index-build/index_output.h"
#include "index-directory/build_identity.h"
#include "index-directory/index_directory.h"
#include "index-directory/shard_manifest.h"
#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/program_runner.h"

namespace toolchain {

namespace {

using Join = ShardManifest;

// The files of one document index's docs folder, relative to DIR.
std::vector<std::string> docsFiles() {
  std::vector<std::string> files;
  for (const char* name : {kVocabularyFile, kLexiconFile, kDocumentIndexFile, kModelFile,
                           kPostingsFile, kLongPathFileName, kDocumentOriginFile, kAnalysisFile,
                           kRecordFormatFile, kHashedStopwordFile}) {
    files.push_back(IndexDirectory::docsEntry(name));
  }
  return files;
}

constexpr std::string_view kStagingPrefix = "docs-build.";

// The pid of the staging folder `name`; 0 when `name` is not "docs-build."
// and a decimal pid.
int stagingPid(std::string_view name) {
  if (!name.starts_with(kStagingPrefix)) return 0;
  const std::string_view digits = name.substr(kStagingPrefix.size());
  if (digits.empty() || digits.size() > 9) return 0;
  int pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Removes the flat folder `folder` with its files, each file on a thread
// of its own: freeing a big file's blocks takes most of the time, and
// files of one folder free theirs side by side.
void removeFilesSideBySide(const std::string& folder) {
  std::vector<std::string> names;
  if (listDirectory(folder, names) == 0) {
    std::vector<std::jthread> removals;
    removals.reserve(names.size());
    for (const std::string& name : names) {
      std::string path = Join::join(folder, name);
      try {
        removals.emplace_back([path] { removeFile(path); });
      } catch (const std::system_error&) {
        removeFile(path);  // no thread to spare: on this one
      }
    }
  }
  removeFlatFolder(folder);
}

}  // namespace

void StagedDocsFolder::removeLeftovers(const std::string& indexDirectory) {
  std::vector<std::string> names;
  if (listDirectory(indexDirectory, names) != 0) return;
  for (const std::string& name : names) {
    const int pid = stagingPid(name);
    if (pid == 0 || pid == currentProcessId() || processIsRunning(pid)) continue;
    const std::string folder = Join::join(indexDirectory, name);
    removeFlatFolder(Join::join(folder, kDocsFolder));
    removeFlatFolder(folder);
  }
}

StagedDocsFolder::StagedDocsFolder(std::string indexDirectory)
    : index_directory_(std::move(indexDirectory)),
      staging_(Join::join(index_directory_,
                          std::string(kStagingPrefix) + std::to_string(currentProcessId()))) {
  removeLeftovers(index_directory_);
  makeDirectoryOrFail(Join::join(staging_, kDocsFolder));
}

StagedDocsFolder::~StagedDocsFolder() {
  if (removal_started_) return;  // the removal cleans up, or its taker waits for it
  if (!committed_) removeFlatFolder(Join::join(staging_, kDocsFolder));
  removeFile(Join::join(staging_, ShardManifest::kFileName));
  removeEmptyDirectory(staging_);
}

std::jthread StagedDocsFolder::takeRemoval() { return std::move(removal_); }

void StagedDocsFolder::rethrowForDocs(const FatalError& error) const {
  const std::string staged = Join::join(staging_, kDocsFolder);
  const std::string docs = Join::join(index_directory_, kDocsFolder);
  auto spelled = [&](std::string text) {
    for (size_t at = text.find(staged); at != std::string::npos;
         at = text.find(staged, at + docs.size())) {
      text.replace(at, staged.size(), docs);
    }
    return text;
  };
  if (error.worded()) {
    throw FatalError(error.stream(), spelled(error.message()), error.status(),
                     spelled(error.detail()), error.kind());
  }
  ErrorStatus status = error.errorStatus();
  status.path = spelled(status.path);
  status.detail = spelled(status.detail);
  failWith(std::move(status));
}

void StagedDocsFolder::fileWritten(const std::string& name) {
  std::optional<BuildIdentity::Entry> entry =
      BuildIdentity::measureFile(staging_, IndexDirectory::docsEntry(name));
  if (!entry.has_value()) return;
  const std::lock_guard<std::mutex> lock(measured_mutex_);
  measured_.push_back(std::move(*entry));
}

void StagedDocsFolder::fileWritten(const std::string& name, const WrittenBytes& written) {
  BuildIdentity::Entry entry = BuildIdentity::entryOf(IndexDirectory::docsEntry(name), written);
  const std::lock_guard<std::mutex> lock(measured_mutex_);
  measured_.push_back(std::move(entry));
}

uint64_t StagedDocsFolder::contentIdentity(bool splitHyphens) {
  std::vector<BuildIdentity::Entry> entries;
  const std::lock_guard<std::mutex> lock(measured_mutex_);
  for (const std::string& path : docsFiles()) {
    if (!BuildIdentity::isContentFile(path)) continue;
    auto known =
        std::find_if(measured_.begin(), measured_.end(),
                     [&](const BuildIdentity::Entry& entry) { return entry.path == path; });
    if (known != measured_.end()) {
      entries.push_back(*known);
    } else if (std::optional<BuildIdentity::Entry> entry =
                   BuildIdentity::measureFile(staging_, path)) {
      measured_.push_back(*entry);
      entries.push_back(std::move(*entry));
    }
  }
  return BuildIdentity::contentIdOf(entries, splitHyphens);
}

void StagedDocsFolder::commit(bool splitHyphens, int jobs) {
  BuildIdentity identity;
  {
    const std::lock_guard<std::mutex> lock(measured_mutex_);
    identity = BuildIdentity::measure(staging_, docsFiles(), splitHyphens, false, jobs, measured_);
  }
  commitRecorded(identity, false);
}

void StagedDocsFolder::commitRecorded(const BuildIdentity& identity, bool withManifest) {
  const std::string staged = Join::join(staging_, kDocsFolder);
  identity.write(Join::join(staged, BuildIdentity::kFileName));
  const std::string docs = Join::join(index_directory_, kDocsFolder);
  // The old folder comes to stand at the staged folder's name.
  bool swapped = pathExists(docs) ? exchangePaths(staged, docs) : renameFile(staged, docs);
  if (!swapped) {
    const int failure = errno;
    failWith({.kind = ErrorKind::kFolderNotReplaced,
              .path = docs,
              .errorNumber = failure,
              .detail = failureDetail("cannot rename '" + staged + "' to", docs, failure)});
  }
  committed_ = true;
  if (withManifest) {
    // Right after the swap: the old folder goes once the manifest is in.
    const std::string stagedManifest = Join::join(staging_, ShardManifest::kFileName);
    const std::string manifest = Join::join(index_directory_, ShardManifest::kFileName);
    if (!renameFile(stagedManifest, manifest)) {
      const int failure = errno;
      removeFlatFolder(staged);
      removeFile(stagedManifest);
      failWith({.kind = ErrorKind::kFolderNotReplaced,
                .path = manifest,
                .errorNumber = failure,
                .detail =
                    failureDetail("cannot rename '" + stagedManifest + "' to", manifest, failure)});
    }
  }
  // The old folder, now at the staged name, goes on a thread of its own
  // with the staging folder; the destructor or the taker of the removal
  // waits for it.
  try {
    removal_ = std::jthread([staged, staging = staging_] {
      removeFilesSideBySide(staged);
      removeFile(Join::join(staging, ShardManifest::kFileName));
      removeEmptyDirectory(staging);
    });
    removal_started_ = true;
  } catch (const std::system_error&) {
    removeFlatFolder(staged);  // no thread to spare: now, and the destructor does the rest
  }
}

}  // namespace toolchain
