// StopwordSource gives the stopword removal of the index builder's passes
// the table of "./hashed.dat" as it stands when a file is handled: it loads
// the file (text-analysis/stopword_table.h) for the first file and again
// whenever the file's identity (device, inode, size, modification time) has
// changed since, so the table is always that of the current file content
// while an unchanged file is read once per run. Each load gets a new
// version number, which lets callers keep per-word answers between loads.
#ifndef INDEX_BUILDER_STOPWORD_SOURCE_H_
#define INDEX_BUILDER_STOPWORD_SOURCE_H_

#include <cstdint>

#include "platform/file_system.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"

// The hashed stopword file, as stopword removal opens it.
inline constexpr char kHashedStopwordPath[] = "./hashed.dat";

class StopwordSource {
 public:
  StopwordSource() = default;
  StopwordSource(const StopwordSource&) = delete;
  StopwordSource& operator=(const StopwordSource&) = delete;

  // The table for the file about to be handled. A file that cannot be read
  // fails as stopword removal does: "error open file:./hashed.dat\n" on
  // standard output, status 1 (FatalError). The reference stays valid until
  // the next call.
  const StopwordTable& tableForFile();

  // Version of the table last returned: 1 for the first load, one more for
  // every load after it.
  uint32_t version() const { return version_; }

  // True for the token types that stopword removal looks up (words, the
  // reserved word type and words whose apostrophes were deleted); compounds
  // and phrases are never removed.
  static bool isRemovableType(int32_t type) {
    return type == kWordToken || type == kReservedWordToken || type == kApostropheWordToken;
  }

 private:
  StopwordTable table_;
  FileIdentity identity_;
  bool identified_ = false;
  uint32_t version_ = 0;
};

#endif  // INDEX_BUILDER_STOPWORD_SOURCE_H_
