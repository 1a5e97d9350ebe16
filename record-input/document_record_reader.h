// DocumentRecordReader yields the records of one collection file in a record format
// (record_options.h), one at a time, through a read buffer: memory holds the
// record being read, never the whole file. The file is read decompressed
// when its name says it is compressed (compressed_input.h).
//
// - trec: each record runs from a line "<DOC>" to a line "</DOC>" (the tags
//   may stand anywhere on their lines); its id is the text of its <DOCNO>
//   element, blanks around it removed; its text is its content without the
//   <DOCNO> element, tags left for the scanner to skip, or with --fields
//   only the content of the elements named, in record order, each followed
//   by a newline. Blank lines may stand between records.
// - jsonl: each non-blank line is one JSON object; the id is the member
//   --id-field names, else the first of "id", "_id", "docid" (a string or an
//   integer); the text is the member "contents", else "title" and "text"
//   joined by a newline, or with --fields the string members named, joined
//   by newlines.
// - tsv: each non-blank line is id<TAB>text, the text being everything after
//   the first tab; with --fields only the columns numbered (the id is column
//   1), joined by newlines. A carriage return before the newline is dropped.
//
// Ids may not be empty or hold control bytes.
#ifndef RECORD_INPUT_DOCUMENT_RECORD_READER_H_
#define RECORD_INPUT_DOCUMENT_RECORD_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "record-input/compressed_input.h"
#include "record-input/record_options.h"

namespace toolchain {

// One record of a collection file.
struct SourceRecord {
  std::string id;
  std::string text;
  // Line (from 1) and byte offset (in the decompressed file) where the
  // record starts, and its length in bytes there.
  int64_t line = 0;
  uint64_t offset = 0;
  uint64_t length = 0;
  // A record too long to hold (readLongRecordsInPieces): `text` is empty
  // and the text is the `textLength` bytes at `textOffset` of the
  // decompressed file, to be read again from there (from `checkpoint`, a
  // state of the decompressor before them, when there is one).
  bool streamed = false;
  uint64_t textOffset = 0;
  uint64_t textLength = 0;
  std::shared_ptr<const CompressedInput::Checkpoint> checkpoint;
};

class DocumentRecordReader {
 public:
  // Reads `path` in `options.format` (not kFiles). isOpen() false when the
  // file cannot be opened.
  DocumentRecordReader(const std::string& path, const RecordOptions& options);
  DocumentRecordReader(const DocumentRecordReader&) = delete;
  DocumentRecordReader& operator=(const DocumentRecordReader&) = delete;
  ~DocumentRecordReader();

  bool isOpen() const { return input_.isOpen(); }

  // From now on a TSV record (without --fields) whose line is longer than
  // 16 MiB is handed out streamed: its id, and where its text lies, never
  // the text itself. Without this call every record's text is in memory.
  void readLongRecordsInPieces();

  // Starts reading at byte `offset` of the decompressed file, which is line
  // `line`: the start of a record that an earlier reading found, resuming
  // from `checkpoint` (of that reading, may be null) when there is one.
  void startAt(uint64_t offset, int64_t line,
               const std::shared_ptr<const CompressedInput::Checkpoint>& checkpoint = nullptr);

  // Ends the file at byte `offset` of the decompressed file (where the
  // next shard's first record is; UINT64_MAX: the file's end): nothing
  // past it, and of a plain file nothing before startAt's offset, is read.
  // Call before startAt and next.
  void stopAt(uint64_t offset) { input_.stopAt(offset); }

  // The input's latest checkpoint at or before byte `offset` (for a later
  // startAt), or null.
  std::shared_ptr<const CompressedInput::Checkpoint> checkpointBefore(uint64_t offset) const {
    return input_.checkpointBefore(offset);
  }

  // Fills `record` with the next record and returns true; false at the end
  // of the file.
  //
  // Fatal conditions (FatalError, standard error, status 1): a malformed
  // record: "Error: malformed record in '<path>' at line <n>: <what>\n";
  // and those of CompressedInput::read.
  bool next(SourceRecord& record);

  // True once a record read had one of the fields --fields names (an
  // element, a string member, a column).
  bool anyFieldFound() const { return field_found_; }

  // Bytes the line search has looked at so far: each byte of the file once,
  // however long its lines are.
  uint64_t bytesExamined() const { return examined_; }

 private:
  // The next line, whole; false at the end of the input.
  bool nextLine(std::string_view& line);
  // As nextLine, but with `mayCut` a line longer than 16 MiB comes as its
  // first bytes at least that long (line_cut_ set), nothing of it taken: the
  // caller checks its start and calls nextLine for the whole line, or
  // skipRestOfLine.
  bool nextLineOrStart(std::string_view& line, bool mayCut);
  // After nextLineOrStart gave the start of a line past the bound (line_cut_):
  // reads on to its end in blocks, keeping none of it, and returns the
  // offset of its newline (or of the file's end); `endsWithReturn` tells
  // whether a carriage return stands before it.
  uint64_t skipRestOfLine(bool& endsWithReturn);
  // The next line that is not blank, as the whole of one record: its line,
  // offset and length go into `record`. False at the end of the input.
  bool nextRecordLine(SourceRecord& record, std::string_view& line);
  [[noreturn]] void malformed(int64_t line, const std::string& what) const;
  bool nextTrec(SourceRecord& record);
  bool nextJsonl(SourceRecord& record);
  bool nextTsv(SourceRecord& record);
  void checkId(const SourceRecord& record) const;

  struct Json;
  std::string path_;
  RecordOptions options_;
  CompressedInput input_;
  std::unique_ptr<Json> json_;
  std::string buffer_;
  size_t begin_ = 0;     // start of the unread bytes in buffer_
  size_t searched_ = 0;  // buffer_ holds no newline from begin_ up to here
  uint64_t examined_ = 0;
  bool field_found_ = false;
  // Long TSV records are read in pieces (readLongRecordsInPieces); the
  // decompressor's state before the line being read, for such a record.
  bool streams_long_records_ = false;
  bool line_cut_ = false;
  std::shared_ptr<const CompressedInput::Checkpoint> line_checkpoint_;
  uint64_t line_checkpoint_offset_ = UINT64_MAX;
  bool eof_ = false;
  // Line number and offset of the next line nextLine gives.
  int64_t line_ = 1;
  uint64_t offset_ = 0;
  // Of the line nextLine gave last.
  int64_t last_line_ = 0;
  uint64_t last_offset_ = 0;
};

}  // namespace toolchain

#endif  // RECORD_INPUT_DOCUMENT_RECORD_READER_H_
