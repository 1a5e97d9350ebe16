#include "text-analysis/hashed_stopword_file.h"

#include "base/fatal_error.h"
#include "base/file.h"

// The identity is taken before the file is opened: if the file is replaced in
// between, the table holds the newer content under the older identity and the
// next call loads it again, never the reverse.
std::shared_ptr<const StopwordTable> HashedStopwordFile::sharedTable(uint32_t* version) {
  FileIdentity identity;
  bool identified = fileIdentity(kPath, identity);
  File file = File::openForReading(kPath);
  if (!file.isOpen()) failOnStdout(std::string("error open file:") + kPath + "\n", 1);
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
  const StopwordTable& table = stopwords.table();
  list.rewind();
  while (!list.isEmpty()) {
    if (isRemovableTokenType(list.currentType()) && table.contains(*list.currentText())) {
      // The cursor now stands on the next token to examine.
      list.removeCurrent();
    } else if (!list.next()) {
      break;
    }
  }
}
