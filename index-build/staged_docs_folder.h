// StagedDocsFolder lets a build replace the docs folder of an index
// directory as one unit. The build writes its files into a folder beside the
// old one (DIR/docs-build.<pid>/docs, so that the writers that take an index
// directory can be given DIR/docs-build.<pid> in place of DIR); commit()
// adds the build identity (DIR/docs/build) and swaps the new folder with
// DIR/docs in one rename, and only then removes the old one, on a thread
// of its own that is joined before the run ends (takeRemoval). A reader opens
// the old index or the new one, never a mix. A build that fails before
// commit() leaves DIR/docs as it was and removes its staging folder; only a
// build killed outright leaves DIR/docs-build.<pid> behind, and the next
// build removes it (a staging folder whose process no longer runs).
#ifndef INDEX_BUILDER_STAGED_DOCS_FOLDER_H_
#define INDEX_BUILDER_STAGED_DOCS_FOLDER_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/fatal_error.h"
#include "index-directory/build_identity.h"
#include "index-text/written_bytes.h"

namespace toolchain {

class StagedDocsFolder {
 public:
  // Removes the staging folders below `indexDirectory` of builds whose
  // process no longer runs, then creates this build's. Failure: "Error:
  // unable to create directory '<folder>'\n" on standard error, status 1.
  explicit StagedDocsFolder(std::string indexDirectory);

  // Removes DIR/docs-build.<pid> of every pid that no longer runs, with
  // what it holds (failures are ignored): what builds killed outright left.
  static void removeLeftovers(const std::string& indexDirectory);
  StagedDocsFolder(const StagedDocsFolder&) = delete;
  StagedDocsFolder& operator=(const StagedDocsFolder&) = delete;
  // Removes the staging folder when commit() did not happen.
  ~StagedDocsFolder();

  // The stand-in index directory the build writes to.
  const std::string& stagingRoot() const { return staging_; }

  // Rethrows `error`, a failure of a write into the staging folder, with the
  // paths it names spelled as DIR/docs/..., the file the user knows.
  [[noreturn]] void rethrowForDocs(const FatalError& error) const;

  // Takes the size and hash of the staged file docs/`name` now, on the
  // calling thread, for the build identity: a writer that is done with a
  // file before the others measures it while they work, and commit() does
  // not read it again. The file must not change afterwards. Safe to call
  // from several threads at once.
  void fileWritten(const std::string& name);

  // Records the size and hash of the staged file docs/`name` from `written`,
  // its bytes as its writer measured them while writing, without reading
  // the file. The file must not change afterwards. Safe to call from several
  // threads at once.
  void fileWritten(const std::string& name, const WrittenBytes& written);

  // The build identity's id of the staged text files (BuildIdentity::
  // contentIdOf with `splitHyphens`), measuring those not measured yet: the
  // id the binary files carry. Call once the text files are written.
  uint64_t contentIdentity(bool splitHyphens);

  // Records the build identity of the staged files (with the analysis
  // setting `splitHyphens`; the files not measured yet are read on up to
  // `jobs` threads) and makes them DIR/docs. Failure: "Error: unable to
  // replace '<DIR/docs>'\n" on standard error, status 1, with the reason.
  void commit(bool splitHyphens, int jobs = 1);

  // Writes `identity` as the staged docs/build and makes the staged files
  // DIR/docs; with `withManifest`, then renames the manifest staged as
  // stagingRoot()/shards over DIR/shards, the last step, so that readers
  // meet the new docs folder beside the old manifest for one rename only
  // (and refuse that index as mixed). Failures as for commit(), or "Error:
  // unable to replace '<DIR/shards>'\n".
  void commitRecorded(const BuildIdentity& identity, bool withManifest);

  // After a commit, the removal of the replaced folder and of the staging
  // folder, which runs on a thread of its own from the swap on, so that
  // the caller can finish its work meanwhile; the caller joins it before
  // the run ends. Without it the destructor waits for the removal. Empty
  // (not joinable) before a commit or once taken.
  std::jthread takeRemoval();

 private:
  std::string index_directory_;
  std::string staging_;
  bool committed_ = false;
  std::mutex measured_mutex_;
  std::vector<BuildIdentity::Entry> measured_;  // guarded by measured_mutex_
  bool removal_started_ = false;
  std::jthread removal_;  // from the commit on; joined by the destructor unless taken
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_STAGED_DOCS_FOLDER_H_
