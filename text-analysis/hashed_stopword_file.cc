#include "text-analysis/hashed_stopword_file.h"

#include <cerrno>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"

namespace toolchain {

// The identity is taken before the file is opened: if the file is replaced in
// between, the table holds the newer content under the older identity and the
// next call loads it again, never the reverse.
std::shared_ptr<const StopwordTable> HashedStopwordFile::sharedTable(uint32_t* version) {
  FileIdentity identity;
  bool identified = fileIdentity(kPath, identity);
  File file = File::openRegularForReading(kPath);
  if (!file.isOpen()) {
    failOnStdout(std::string("error open file:") + kPath + "\n", 1,
                 failureDetail("cannot open", kPath, errno) +
                     " (stopword writes it into the working directory)");
  }
  if (!identified || identity_ != identity || table_ == nullptr) {
    identity_.reset();
    table_ = std::make_shared<const StopwordTable>(readStopwordTable(file));
    ++version_;
    if (identified) identity_ = identity;
  }
  if (version != nullptr) *version = version_;
  return table_;
}

const StopwordTable& HashedStopwordFile::table(uint32_t* version) { return *sharedTable(version); }

void removeStopwords(TokenList& list, HashedStopwordFile& stopwords) {
  removeStopwords(list, stopwords.table());
}

}  // namespace toolchain
