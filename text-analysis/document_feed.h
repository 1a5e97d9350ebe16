// DocumentFeed hands out the steps of one pass over the files of one or more
// directories (tarnix's documents, marlet's queries): the walk of each
// directory in turn (platform/collection_walker.h), and
// with each file the stopword table that stopword removal uses for it. The
// table is checked at every file, as removal checks it, so a stopword file
// that vanished or changed is noticed at the file where it did (in a run that
// reads the table once, HashedStopwordFile::readOncePerRun, only the first
// file's check reads it); a check that
// fails is kept with the file and thrown when the file's turn comes
// (throwStopwordFailure), after the file's own failures.
//
// A feed may also take its documents from a DocumentSource: a collection
// whose files hold many documents each (records), or whose files are
// compressed. Such a document carries its bytes (`text`), scanned in place
// of a file; its `step.path` is the name the index keeps for it.
#ifndef TEXT_ANALYSIS_DOCUMENT_FEED_H_
#define TEXT_ANALYSIS_DOCUMENT_FEED_H_

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/collection_walker.h"
#include "text-analysis/analysis_settings.h"
#include "text-analysis/hashed_stopword_file.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_scanner.h"

namespace toolchain {

class DocumentFeed {
 public:
  struct Document {
    CollectionWalker::Step step;
    // The document's bytes when they are not those of the file at
    // step.path (a record).
    bool inMemory = false;
    std::string text;
    // Set for a document that is one compressed file: opens its bytes as a
    // stream, which the scan reads in blocks (never the whole file in
    // memory). Its origin's length is known once a scan has read it.
    std::function<ByteReader(const std::string& path)> openStream;
    // What the source failed with at this point of the collection (a
    // malformed record, a corrupt stream); the feed ends after it.
    std::exception_ptr sourceFailure;
    // Where an in-memory or streamed document's bytes are: its file (decompressed),
    // that file's place among the files of the walk (from 0), and the
    // record's byte offset, length and first line there.
    struct Origin {
      std::string file;
      int64_t fileOrdinal = 0;
      uint64_t offset = 0;
      uint64_t length = 0;
      int64_t line = 0;
      // The length is that of the bytes the scan reads (a compressed file,
      // its length known once inflated).
      bool lengthFromScan = false;
    } origin;
    // The stopword table for this file; null without stopword removal or
    // when the check failed.
    std::shared_ptr<const StopwordTable> stopwords;
    uint32_t stopwordVersion = 0;
    std::exception_ptr stopwordFailure;

    // Throws what the stopword check of this file threw, if anything.
    void throwStopwordFailure() const {
      if (stopwordFailure) std::rethrow_exception(stopwordFailure);
    }
    // Makes this the document at which the source failed with `failure`:
    // no file, no text, only the failure to throw at its turn.
    void failWith(std::exception_ptr failure) {
      step.isFile = false;
      step.path.clear();
      inMemory = false;
      openStream = nullptr;
      sourceFailure = std::move(failure);
    }
    // Throws what the source failed with here, if anything.
    void throwSourceFailure() const {
      if (sourceFailure) std::rethrow_exception(sourceFailure);
    }
    // True when the document's bytes are not those of the file at
    // step.path as it lies on disk.
    bool hasOrigin() const { return inMemory || openStream != nullptr; }
    // Scans the document (its text, its stream, or else its file) with
    // `settings`, as scanFile does; same fatal conditions, and those of the
    // stream. lastScanBytes() then tells the bytes scanned.
    void scan(const AnalysisSettings& settings, const TokenSink& onToken) const {
      if (inMemory) {
        scanText(text, settings, onToken);
      } else if (openStream) {
        scanStream(openStream(step.path), settings, onToken);
      } else {
        scanFile(step.path, settings, onToken);
      }
    }
  };

  // Where a feed takes its documents from, in order, when not from a walk.
  class Source {
   public:
    virtual ~Source() = default;
    // Fills `document` (step, inMemory, text, sourceFailure) with the next
    // document and returns true; false at the end. A failure is handed out
    // as a document with sourceFailure set instead of thrown, so that the
    // documents before it come first.
    virtual bool next(Document& document) = 0;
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
  // The documents of `source`.
  DocumentFeed(std::unique_ptr<Source> source, bool removeStopwords);
  DocumentFeed(const DocumentFeed&) = delete;
  DocumentFeed& operator=(const DocumentFeed&) = delete;

  // Fills `document` with the next step and returns true; false at the end
  // of the last walk.
  bool next(Document& document);

  // Runs `check` after every load of a new stopword table
  // (HashedStopwordFile::setLoadCheck).
  void setStopwordLoadCheck(HashedStopwordFile::LoadCheck check) {
    hashed_stopwords_.setLoadCheck(std::move(check));
  }

 private:
  std::vector<std::string> directories_;
  size_t next_directory_ = 0;
  std::unique_ptr<CollectionWalker> walker_;
  std::vector<std::string> files_;
  size_t next_file_ = 0;
  bool from_files_ = false;
  std::unique_ptr<Source> source_;
  bool failed_ = false;  // the source handed out a failure
  bool remove_stopwords_;
  HashedStopwordFile hashed_stopwords_;
};

// How many files a pass keeps in flight with `jobs` workers.
size_t documentWindow(int jobs);

}  // namespace toolchain

#endif  // TEXT_ANALYSIS_DOCUMENT_FEED_H_
