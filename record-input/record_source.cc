/*
 * Turns directories, a list of paths or one shard's ids into a sequence of documents, one for each
 * call of next. The files format takes each step of the walk as a document, while a record format
 * keeps a reader open on the current file and draws records from it until it runs dry, then moves
 * the walk on. Short texts are handed over in memory; compressed files and long records get a
 * function that opens a stream when the text is wanted. Position in the walk, file ordinal and ids
 * seen persist between calls, so documents come out strictly in walk order.
 */
#include "record-input/record_source.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "base/fatal_error.h"
#include "record-input/compressed_input.h"

namespace toolchain {

ByteReader openDecompressed(const std::string& path) {
  // Shared with the returned stream, which keeps the input open for as long as the stream exists.
  auto input = std::make_shared<CompressedInput>(path);
  if (!input->isOpen()) {
    failWith({.kind = ErrorKind::kRecordFileUnopened, .path = path});
  }
  return [input](char* out, size_t capacity) { return input->read(out, capacity); };
}

namespace {

// The stream of a long record's text: `record`'s bytes of `path` read again
// from where they are, through a decompressor of their own.
std::function<ByteReader(const std::string&)> openRecordText(const std::string& path,
                                                             const SourceRecord& record) {
  // Captures copies because record_ is reused for the next record. The argument is ignored:
  // step.path holds the record's id, so the file's path must come from the capture.
  return [path, offset = record.textOffset, length = record.textLength,
          checkpoint = record.checkpoint](const std::string&) -> ByteReader {
    auto input = std::make_shared<CompressedInput>(path);
    if (!input->isOpen()) {
      failWith({.kind = ErrorKind::kRecordFileUnopened, .path = path});
    }
    input->skip(offset, checkpoint);
    // Counts down the bytes still owed, so reading stops at the end of the text and not of the
    // file: 10 bytes read with a capacity of 4 are asked for as 4, 4, 2, and then 0 is returned.
    auto left = std::make_shared<uint64_t>(length);
    return [input, left](char* out, size_t capacity) -> size_t {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity, *left));
      if (want == 0) return 0;
      const size_t got = input->read(out, want);
      *left -= got;
      return got;
    };
  };
}

}  // namespace

RecordSource::RecordSource(std::vector<std::string> directories, const RecordOptions& options,
                           int64_t* skippedDuplicates)
    : directories_(std::move(directories)), options_(options), skipped_(skippedDuplicates) {}

// options_ keeps its default, the files format, so next takes the branch that calls nextStep and
// no record reader is made.
RecordSource::RecordSource(std::vector<std::string> paths)
    : from_paths_(true), paths_(std::move(paths)) {}

RecordSource::RecordSource(std::vector<std::string> directories, const RecordOptions& options,
                           Start start, std::vector<std::string> ids, std::optional<Start> end)
    : directories_(std::move(directories)),
      options_(options),
      shard_(true),
      start_(std::move(start)),
      end_(std::move(end)),
      ids_(std::move(ids)) {}

RecordSource::~RecordSource() = default;

bool RecordSource::nextStep(CollectionWalker::Step& step) {
  if (from_paths_) {
    if (next_path_ == paths_.size()) return false;
    step.isFile = true;
    step.path = paths_[next_path_++];
    step.invalidHandleCode = 0;
    return true;
  }
  // Loops so that a directory with no entries leads on to the next one instead of ending the
  // source.
  for (;;) {
    if (walker_ == nullptr) {
      if (next_directory_ == directories_.size()) return false;
      walker_ = std::make_unique<CollectionWalker>(directories_[next_directory_++]);
    }
    if (walker_->next(step)) return true;
    walker_.reset();
  }
}

void RecordSource::fileDocument(DocumentFeed::Document& document) {
  document.origin = {};
  document.origin.file = document.step.path;
  if (CompressedInput::kindOf(document.step.path) == CompressedInput::Kind::kPlain) return;
  // Inflated as the scan reads it; the length is the scan's.
  document.openStream = openDecompressed;
  document.origin.lengthFromScan = true;
}

bool RecordSource::nextRecord(DocumentFeed::Document& document) {
  for (;;) {
    // Ends a shard as soon as its last id is taken, without parsing the record after it.
    if (shard_ && next_id_ == ids_.size()) return false;
    if (reader_ != nullptr && reader_->next(record_)) {
      if (shard_) {
        // Only the shard's ids, in order; a record left out as repeated
        // never matches the next id taken.
        if (next_id_ == ids_.size()) return false;
        if (record_.id != ids_[next_id_]) continue;
        ++next_id_;
      } else if (!seen_.insert(record_.id).second) {
        if (!options_.skipDuplicates) {
          failWith({.kind = ErrorKind::kDuplicateRecordId,
                    .path = file_,
                    .line = record_.line,
                    .value = record_.id});
        }
        if (skipped_ != nullptr) *skipped_ += 1;
        continue;
      }
      ++records_;
      document.step.isFile = true;
      document.step.path = std::move(record_.id);
      document.step.invalidHandleCode = 0;
      if (record_.streamed) {
        document.inMemory = false;
        document.text.clear();
        document.openStream = openRecordText(file_, record_);
      } else {
        document.inMemory = true;
        // Moves the text without copying it; the document's former buffer goes to record_.
        document.text.swap(record_.text);
      }
      document.origin.file = file_;
      document.origin.fileOrdinal = file_ordinal_;
      document.origin.offset = record_.offset;
      document.origin.length = record_.length;
      document.origin.line = record_.line;
      document.origin.lengthFromScan = false;
      return true;
    }
    // Must come before the reset, since the answer is lost with the reader. One file with a named
    // field is enough for the whole collection.
    if (reader_ != nullptr) fields_found_ = fields_found_ || reader_->anyFieldFound();
    reader_.reset();
    if (shard_ && next_id_ == ids_.size()) return false;
    CollectionWalker::Step step;
    if (!nextStep(step)) {
      // Fields that no record has would give an index of empty documents.
      if (!shard_ && !options_.fields.empty() && records_ > 0 && !fields_found_) {
        // A collection without records is not refused, and a shard is exempt because it sees only
        // part of the records.
        std::string names;
        for (const std::string& field : options_.fields) {
          names += (names.empty() ? "" : ",") + field;
        }
        failWith({.kind = ErrorKind::kFieldsMatchNothing, .value = names});
      }
      return false;
    }
    if (!step.isFile) {
      if (shard_) continue;  // the cut reported it
      document.step = std::move(step);
      return true;
    }
    // Counts readable files across all directories, the first being 0. Shard starts and ends use
    // this numbering, so entries that are no files must not advance it.
    ++file_ordinal_;
    if (shard_ && file_ordinal_ < start_.fileOrdinal) continue;
    // The next shard starts at the start of this file, or before it.
    if (end_.has_value() && (file_ordinal_ > end_->fileOrdinal ||
                             (file_ordinal_ == end_->fileOrdinal && end_->offset == 0))) {
      // With an end at file 2, offset 0, file 2 is never opened; at offset 500 it is opened and
      // read up to byte 500.
      return false;
    }
    file_ = step.path;
    reader_ = std::make_unique<DocumentRecordReader>(file_, options_);
    reader_->readLongRecordsInPieces();
    if (!reader_->isOpen()) {
      failWith({.kind = ErrorKind::kRecordFileUnopened, .path = file_});
    }
    // A shard with an end reads exactly its bytes (unbuffered: not even the
    // block before a seek).
    if (end_.has_value()) {
      // Files before the end's own get no limit. The stop is set before startAt so that it already
      // holds during the seek.
      reader_->stopAt(file_ordinal_ == end_->fileOrdinal ? end_->offset : UINT64_MAX);
    }
    // Only the shard's first file is entered midway; later ones are read from their beginning.
    if (shard_ && file_ordinal_ == start_.fileOrdinal)
      reader_->startAt(start_.offset, start_.line, start_.checkpoint);
  }
}

bool RecordSource::next(DocumentFeed::Document& document) {
  try {
    if (!options_.records()) {
      if (!nextStep(document.step)) return false;
      if (document.step.isFile) fileDocument(document);
      return true;
    }
    return nextRecord(document);
  } catch (const FatalError&) {
    // Returning true delivers the failure as a document, after those already handed out.
    // Exceptions of other types pass through to the caller.
    document.failWith(std::current_exception());
    return true;
  }
}

}  // namespace toolchain
