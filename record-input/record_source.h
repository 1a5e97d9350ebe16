// RecordSource hands a DocumentFeed the documents of a collection as the
// record options (record_options.h) define them. It walks the directories
// in order (platform/collection_walker.h) and passes every entry that is no
// readable file through, for the caller to report. Then per file:
// - the files format: the file is one document named by its path, scanned
//   from the file itself; a compressed file (".gz", ".zst") is scanned from
//   a stream that inflates it block by block (openDecompressed);
// - a record format: each record of the file (document_record_reader.h) is one
//   document, named by its id, its text in memory. An id that came before
//   is refused ("Error: duplicate record id '<id>' in '<path>' at line
//   <n>\n", standard error, status 1) or, with skipDuplicates, left out and
//   counted.
// With --fields, a collection none of whose records holds any of the fields
// named is refused at its end ("Error: --fields <names> names nothing the
// records hold\n", standard error, status 1) rather than indexed as empty
// documents.
//
// A failure (malformed record, corrupt stream, repeated id, a file that
// cannot be opened, fields that name nothing) is handed out as a document with sourceFailure set,
// and the source ends there.
//
// A shard of a record collection is read from the record where it starts
// (Start): the walk goes to that file, reading begins at the record's
// offset, and only the ids of the shard, in order, are taken, so the
// records an earlier cut left out as repeated stay out; given where the next
// shard starts, it reads no byte from there on.
#ifndef RECORD_INPUT_RECORD_SOURCE_H_
#define RECORD_INPUT_RECORD_SOURCE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/collection_walker.h"
#include "record-input/document_record_reader.h"
#include "record-input/record_options.h"
#include "text-analysis/document_feed.h"

namespace toolchain {

// The decompressed bytes of `path` as a stream for scanStream, read through
// CompressedInput's fixed buffers. Fatal (FatalError) when the file cannot
// be opened: "Error in lexical analysis: Unable to open file '<path>'\n",
// standard output, status 1, as for a file the scanner cannot open; reading
// has the fatal conditions of CompressedInput::read.
ByteReader openDecompressed(const std::string& path);

class RecordSource : public DocumentFeed::Source {
 public:
  // Where a shard's first record is.
  struct Start {
    int64_t fileOrdinal = 0;
    uint64_t offset = 0;
    int64_t line = 1;
    // The decompressor's state shortly before the record (a compressed
    // file read in this process), or null: reading then decompresses the
    // file from its start.
    std::shared_ptr<const CompressedInput::Checkpoint> checkpoint;
  };

  // The whole collection below `directories`. `skippedDuplicates` (may be
  // null) counts the records left out for a repeated id.
  RecordSource(std::vector<std::string> directories, const RecordOptions& options,
               int64_t* skippedDuplicates = nullptr);
  // The documents of the files format `paths`, in order (a shard's files).
  explicit RecordSource(std::vector<std::string> paths);
  // The records `ids` (a shard, in order) of the collection below
  // `directories`, beginning at `start` and, with `end` (where the next
  // shard starts), reading nothing from there on.
  RecordSource(std::vector<std::string> directories, const RecordOptions& options, Start start,
               std::vector<std::string> ids, std::optional<Start> end = std::nullopt);
  ~RecordSource() override;

  bool next(DocumentFeed::Document& document) override;

  // A checkpoint of the file being read at or before byte `offset`, for the
  // Start of a shard whose first record the last document was; or null.
  std::shared_ptr<const CompressedInput::Checkpoint> checkpointBefore(uint64_t offset) const {
    return reader_ == nullptr ? nullptr : reader_->checkpointBefore(offset);
  }

 private:
  bool nextStep(CollectionWalker::Step& step);
  bool nextRecord(DocumentFeed::Document& document);
  void fileDocument(DocumentFeed::Document& document);

  std::vector<std::string> directories_;
  RecordOptions options_;
  size_t next_directory_ = 0;
  std::unique_ptr<CollectionWalker> walker_;
  // The files format over a list of paths.
  bool from_paths_ = false;
  std::vector<std::string> paths_;
  size_t next_path_ = 0;
  // The file being read in a record format, its path and ordinal.
  std::unique_ptr<DocumentRecordReader> reader_;
  std::string file_;
  int64_t file_ordinal_ = -1;
  SourceRecord record_;
  std::unordered_set<std::string> seen_;
  // Records handed out, and whether any of them had a field --fields names.
  int64_t records_ = 0;
  bool fields_found_ = false;
  int64_t* skipped_ = nullptr;
  // A shard: where it starts and the ids it takes.
  bool shard_ = false;
  Start start_;
  std::optional<Start> end_;
  std::vector<std::string> ids_;
  size_t next_id_ = 0;
};

}  // namespace toolchain

#endif  // RECORD_INPUT_RECORD_SOURCE_H_
