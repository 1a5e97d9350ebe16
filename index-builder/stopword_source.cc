#include "index-builder/stopword_source.h"

const StopwordTable& StopwordSource::tableForFile() {
  // The identity is taken before the file is read: if it is replaced in
  // between, the next call sees a new identity and loads it again.
  FileIdentity identity;
  bool identified = fileIdentity(kHashedStopwordPath, identity);
  if (version_ == 0 || !identified || !identified_ || !(identity == identity_)) {
    table_ = loadStopwordTable(kHashedStopwordPath);
    identity_ = identity;
    identified_ = identified;
    ++version_;
  }
  return table_;
}
