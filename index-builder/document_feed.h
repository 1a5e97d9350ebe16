// DocumentFeed hands out the steps of one pass of tarnix over its document
// directories: the walk of each directory in turn (collection_walker.h), and
// with each file the stopword table that stopword removal uses for it. The
// table is checked at every file, as removal checks it, so a stopword file
// that vanished or changed is noticed at the file where it did; a check that
// fails is kept with the file and thrown when the file's turn comes
// (throwStopwordFailure), after the file's own failures.
#ifndef INDEX_BUILDER_DOCUMENT_FEED_H_
#define INDEX_BUILDER_DOCUMENT_FEED_H_

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/collection_walker.h"
#include "text-analysis/hashed_stopword_file.h"
#include "text-analysis/stopword_table.h"

class DocumentFeed {
 public:
  struct Document {
    CollectionWalker::Step step;
    // The stopword table for this file; null without stopword removal or
    // when the check failed.
    std::shared_ptr<const StopwordTable> stopwords;
    uint32_t stopwordVersion = 0;
    std::exception_ptr stopwordFailure;

    // Throws what the stopword check of this file threw, if anything.
    void throwStopwordFailure() const {
      if (stopwordFailure) std::rethrow_exception(stopwordFailure);
    }
  };

  // The walks of `directories`, in order; `removeStopwords` false skips the
  // stopword check.
  DocumentFeed(std::vector<std::string> directories, bool removeStopwords);

  // The readable files `paths`, in order (the documents of one shard, as a
  // walk found them).
  struct Files {
    std::vector<std::string> paths;
  };
  DocumentFeed(Files files, bool removeStopwords);
  DocumentFeed(const DocumentFeed&) = delete;
  DocumentFeed& operator=(const DocumentFeed&) = delete;

  // Fills `document` with the next step and returns true; false at the end
  // of the last walk.
  bool next(Document& document);

 private:
  std::vector<std::string> directories_;
  size_t next_directory_ = 0;
  std::unique_ptr<CollectionWalker> walker_;
  std::vector<std::string> files_;
  size_t next_file_ = 0;
  bool from_files_ = false;
  bool remove_stopwords_;
  HashedStopwordFile hashed_stopwords_;
};

// How many documents a pass keeps in flight with `jobs` workers.
size_t documentWindow(int jobs);

#endif  // INDEX_BUILDER_DOCUMENT_FEED_H_
