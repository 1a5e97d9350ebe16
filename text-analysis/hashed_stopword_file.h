// HashedStopwordFile is the hashed stopword file "./hashed.dat" of the
// working directory as a run reads it: the table loaded from it, kept between
// calls while the file stays the same file with the same size and
// modification time, and loaded again when it changed. Each program run (or
// each thread that removes stopwords) owns one object and passes it to
// stopword removal. A build reads the table once for the whole run instead
// (readOncePerRun): then every object of the process hands out that one
// table, shared read-only by all threads.
#ifndef TEXT_ANALYSIS_HASHED_STOPWORD_FILE_H_
#define TEXT_ANALYSIS_HASHED_STOPWORD_FILE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"

namespace toolchain {

class HashedStopwordFile {
 public:
  // The path every program reads, relative to the working directory.
  static constexpr const char* kPath = "./hashed.dat";

  // The path every HashedStopwordFile of this process reads: kPath unless
  // useTableAt named another.
  static const std::string& path();
  // Makes every HashedStopwordFile of this process read `path` (the steps
  // of a shard plan read the table their first step kept). Called before
  // any table is read and before threads start.
  static void useTableAt(std::string path);

  // With `once` true, every HashedStopwordFile of this process hands out
  // one table: the first call of table() or sharedTable() of any of them
  // reads it (as below, load check included), and every later call of any
  // of them returns it without looking at the file again, at version 1. A
  // first reading that fails fails as below and keeps nothing, so the next
  // call tries again. With `once` false (the default) the kept table is
  // dropped and each object watches the file again. Called before any table
  // is read and while no other thread uses a HashedStopwordFile.
  static void readOncePerRun(bool once);

  // Runs after every load of a new table, before the table is handed out,
  // and before a table that cannot be opened is reported; it may throw
  // (FatalError) to refuse the table. Once it has passed, the
  // table is handed out only if the file at the path is still the one that
  // was read; if it was replaced meanwhile, it is read (and checked) again.
  using LoadCheck = std::function<void()>;
  void setLoadCheck(LoadCheck check) { load_check_ = std::move(check); }

  // Nothing is read until the first call of table().
  HashedStopwordFile() = default;
  HashedStopwordFile(const HashedStopwordFile&) = delete;
  HashedStopwordFile& operator=(const HashedStopwordFile&) = delete;

  // The table of "./hashed.dat" (path()), loaded again when the file changed
  // since the last call. The file must be readable at every call: if it is
  // not, "error open file:./hashed.dat\n" goes to standard output with status 1
  // (FatalError of kind ErrorKind::kStopwordFileUnopened). `version` (optional) receives a number
  // that changes whenever the table was loaded anew, so callers may keep answers per word between
  // calls. The reference stays valid until the next call.
  const StopwordTable& table(uint32_t* version = nullptr);

  // The same as a shared handle, which stays valid however often the file
  // is loaded again: other threads may go on reading a table while the next
  // call loads a newer version. With readOncePerRun, several objects may
  // call it on different threads at once.
  std::shared_ptr<const StopwordTable> sharedTable(uint32_t* version = nullptr);

 private:
  // Reads the file (again) when it changed since this object's last call.
  std::shared_ptr<const StopwordTable> watchedTable(uint32_t* version);

  std::optional<FileIdentity> identity_;  // of the file the table came from
  std::shared_ptr<const StopwordTable> table_;
  uint32_t version_ = 0;  // one more at every load
  LoadCheck load_check_;
};

// Removes from `list` every token of type 2, 5 or 10 whose text is in the
// table of `stopwords` (HashedStopwordFile::table, so the file must be
// readable, as there); all other tokens stay, in their order. The cursor ends
// on the last token.
void removeStopwords(TokenList& list, HashedStopwordFile& stopwords);

}  // namespace toolchain

#endif  // TEXT_ANALYSIS_HASHED_STOPWORD_FILE_H_
