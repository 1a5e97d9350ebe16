#include "text-analysis/hashed_stopword_file.h"

#include <cerrno>
#include <mutex>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"

namespace toolchain {

namespace {

std::string& tablePath() {
  static std::string path = HashedStopwordFile::kPath;
  return path;
}

// The one table of a run that reads it once (readOncePerRun).
struct RunTable {
  std::mutex mutex;
  bool once = false;
  std::shared_ptr<const StopwordTable> table;
};

RunTable& runTable() {
  static RunTable kept;
  return kept;
}

// How often a table whose file was replaced while it was read and checked
// is read again before the last reading is taken as it is.
constexpr int kRereads = 100;

}  // namespace

const std::string& HashedStopwordFile::path() { return tablePath(); }

void HashedStopwordFile::useTableAt(std::string path) { tablePath() = std::move(path); }

void HashedStopwordFile::readOncePerRun(bool once) {
  RunTable& run = runTable();
  const std::lock_guard<std::mutex> lock(run.mutex);
  run.once = once;
  run.table.reset();
}

std::shared_ptr<const StopwordTable> HashedStopwordFile::sharedTable(uint32_t* version) {
  RunTable& run = runTable();
  std::unique_lock<std::mutex> lock(run.mutex);
  if (!run.once) {
    lock.unlock();
    return watchedTable(version);
  }
  // The first reading holds the lock, so the other threads of the run wait
  // for it instead of reading the file as well; one that fails throws and
  // releases the lock with nothing kept.
  if (run.table == nullptr) run.table = watchedTable(nullptr);
  if (version != nullptr) *version = 1;
  return run.table;
}

// The identity is taken before the file is opened: if the file is replaced in
// between, the table holds the newer content under the older identity and the
// next call loads it again, never the reverse.
std::shared_ptr<const StopwordTable> HashedStopwordFile::watchedTable(uint32_t* version) {
  const std::string& path = tablePath();
  for (int attempt = 0;; ++attempt) {
    FileIdentity identity;
    const bool identified = fileIdentity(path, identity);
    File file = File::openRegularForReading(path);
    if (!file.isOpen()) {
      const int failure = errno;
      // A file that is gone because its owner set it aside says so first.
      if (load_check_) load_check_();
      failWith({.kind = ErrorKind::kStopwordFileUnopened,
                .path = path,
                .errorNumber = failure,
                .detail = failureDetail("cannot open", path, failure) +
                          " (stopword writes it into the working directory)"});
    }
    if (identified && identity_ == identity && table_ != nullptr) break;
    auto table = std::make_shared<const StopwordTable>(readStopwordTable(file));
    if (load_check_) {
      load_check_();
      FileIdentity now;
      const bool same = identified && fileIdentity(path, now) && now == identity;
      if (!same && attempt < kRereads) continue;
    }
    identity_.reset();
    table_ = std::move(table);
    ++version_;
    if (identified) identity_ = identity;
    break;
  }
  if (version != nullptr) *version = version_;
  return table_;
}

const StopwordTable& HashedStopwordFile::table(uint32_t* version) { return *sharedTable(version); }

void removeStopwords(TokenList& list, HashedStopwordFile& stopwords) {
  removeStopwords(list, stopwords.table());
}

}  // namespace toolchain
