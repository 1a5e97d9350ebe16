/*
 * Hands out documents one at a time from a Source, a file list or directory walks, depending on
 * the constructor used, and adds the stopword table to files when removal is on. next first clears
 * the text, stream and failures of the previous call, so a caller can reuse one Document.
 */
#include "text-analysis/document_feed.h"

#include <utility>

namespace toolchain {

DocumentFeed::DocumentFeed(std::vector<std::string> directories, bool removeStopwords)
    : directories_(std::move(directories)), remove_stopwords_(removeStopwords) {}

DocumentFeed::DocumentFeed(Files files, bool removeStopwords)
    : files_(std::move(files.paths)), from_files_(true), remove_stopwords_(removeStopwords) {}

DocumentFeed::DocumentFeed(std::unique_ptr<Source> source, bool removeStopwords)
    : source_(std::move(source)), remove_stopwords_(removeStopwords) {}

bool DocumentFeed::next(Document& document) {
  document.inMemory = false;
  document.text.clear();
  document.openStream = nullptr;
  document.sourceFailure = nullptr;
  if (source_ != nullptr) {
    // failed_ was set by an earlier call, so the failing document itself is still handed out and
    // the feed ends on the call after it.
    if (failed_ || !source_->next(document)) return false;
    failed_ = document.sourceFailure != nullptr;
  } else if (from_files_) {
    if (next_file_ == files_.size()) return false;
    document.step.isFile = true;
    document.step.path = files_[next_file_++];
    document.step.invalidHandleCode = 0;
  } else {
    for (;;) {
      if (walker_ == nullptr) {
        if (next_directory_ == directories_.size()) return false;
        walker_ = std::make_unique<CollectionWalker>(directories_[next_directory_++]);
      }
      if (walker_->next(document.step)) break;
      // A finished walk makes way for the next directory, so an empty one does not end the feed.
      walker_.reset();
    }
  }
  document.stopwords.reset();
  document.stopwordVersion = 0;
  document.stopwordFailure = nullptr;
  if (document.step.isFile && remove_stopwords_) {
    try {
      document.stopwords = hashed_stopwords_.sharedTable(&document.stopwordVersion);
    } catch (...) {
      document.stopwordFailure = std::current_exception();
    }
  }
  return true;
}

// With jobs at 1 or below the window is 1; 3 jobs give 12.
size_t documentWindow(int jobs) { return jobs <= 1 ? 1 : static_cast<size_t>(jobs) * 4; }

}  // namespace toolchain
