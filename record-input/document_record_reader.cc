/*
 * Splits a collection file into records of TREC, JSON-lines or TSV form, each with its id, text,
 * line number and byte range. next() picks the parser by format; the parsers take their lines from
 * nextLineOrStart(), which finds them in a growing buffer over the decompressed input. A line past
 * the long-record bound is first shown by its start alone, so a wrong one is refused before it is
 * read whole. After that it is read in full or, for TSV text read in pieces, passed over by
 * skipRestOfLine() with just its place recorded. Lines are views into the buffer, so whatever must
 * outlast the next read is copied.
 */
#include "record-input/document_record_reader.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>

#include "base/fatal_error.h"

namespace toolchain {

namespace {

constexpr size_t kReadBytes = 1 << 20;

// A TSV record line longer than this is not held whole (see
// readLongRecordsInPieces).
constexpr size_t kLongRecordBytes = size_t{16} << 20;

constexpr std::string_view kDocOpen = "<DOC>";
constexpr std::string_view kDocClose = "</DOC>";
constexpr std::string_view kDocnoOpen = "<DOCNO>";
constexpr std::string_view kDocnoClose = "</DOCNO>";

// Newline is left out, as lines come without it; trimmed() adds it for text that spans lines.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (isBlank(text.front()) || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (isBlank(text.back()) || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

bool blankLine(std::string_view line) { return trimmed(line).empty(); }

// `line` without its leading blanks.
std::string_view leftTrimmed(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  return line;
}

}  // namespace

// The JSON parser of a reader, kept from line to line so its buffers are
// reused.
struct DocumentRecordReader::Json {
  simdjson::dom::parser parser;
};

DocumentRecordReader::DocumentRecordReader(const std::string& path, const RecordOptions& options)
    : path_(path), options_(options), input_(path) {
  if (options_.format == RecordFormat::kJsonl) json_ = std::make_unique<Json>();
}

DocumentRecordReader::~DocumentRecordReader() = default;

// Must come before the first line is read, with `offset` at the start of line `line`: both numbers
// are taken as given, and later offsets and messages count on from them.
void DocumentRecordReader::startAt(
    uint64_t offset, int64_t line,
    const std::shared_ptr<const CompressedInput::Checkpoint>& checkpoint) {
  input_.skip(offset, checkpoint);
  offset_ = offset;
  line_ = line;
}

void DocumentRecordReader::malformed(int64_t line, const std::string& what) const {
  failWith({.kind = ErrorKind::kMalformedRecord, .path = path_, .line = line, .value = what});
}

// The view given is good until the next call that reads lines, since that may move or replace the
// buffer.
bool DocumentRecordReader::nextLine(std::string_view& line) { return nextLineOrStart(line, false); }

// Gives the line at begin_ and moves past it, reading more input until a newline or the end turns
// up. With `mayCut`, a line that has reached the bound without a newline is returned as a start
// with line_cut_ set. In that case nothing is moved past, so calling nextLine() next gives the
// same line again from its first byte, this time whole.
bool DocumentRecordReader::nextLineOrStart(std::string_view& line, bool mayCut) {
  line_cut_ = false;
  for (;;) {
    // The bytes before searched_ were searched already: each byte is looked
    // at once, however many reads a long line takes.
    const size_t from = std::max(begin_, searched_);
    const size_t newline = buffer_.find('\n', from);
    examined_ += (newline == std::string::npos ? buffer_.size() : newline + 1) - from;
    searched_ = newline == std::string::npos ? buffer_.size() : newline + 1;
    // The second case is a last line with no newline; when the file ends in a newline nothing is
    // left and no extra empty line is made.
    if (newline != std::string::npos || (eof_ && begin_ < buffer_.size())) {
      const size_t end = newline == std::string::npos ? buffer_.size() : newline;
      line = std::string_view(buffer_).substr(begin_, end - begin_);
      last_line_ = line_;
      last_offset_ = offset_;
      // Counts the newline, which `line` leaves out: for "ab" and a newline the line has 2 bytes
      // and offset_ moves by 3.
      const size_t taken = (newline == std::string::npos ? end : end + 1) - begin_;
      begin_ += taken;
      offset_ += taken;
      line_ += 1;
      return true;
    }
    if (eof_) return false;
    if (mayCut && buffer_.size() - begin_ >= kLongRecordBytes) {
      // A line past the bound: its start goes to the caller, which reads
      // the rest in pieces (skipRestOfLine).
      line = std::string_view(buffer_).substr(begin_);
      last_line_ = line_;
      last_offset_ = offset_;
      line_cut_ = true;
      return true;
    }
    // Asked once per line, and before the read below, which may push the oldest checkpoint out of
    // those kept.
    if (streams_long_records_ && line_checkpoint_offset_ != offset_) {
      // The decompressor's state before this line, while it is still kept:
      // where a long record's text is read again from.
      line_checkpoint_ = input_.checkpointBefore(offset_);
      line_checkpoint_offset_ = offset_;
    }
    // Keep the unread bytes and read more behind them.
    buffer_.erase(0, begin_);
    // No newline was found, so searched_ stands at the buffer's end and cannot fall below begin_.
    searched_ -= begin_;
    begin_ = 0;
    const size_t used = buffer_.size();
    buffer_.resize(used + kReadBytes);
    const size_t got = input_.read(buffer_.data() + used, kReadBytes);
    buffer_.resize(used + got);
    // The loop goes round once more after this, to hand out an unfinished last line or return
    // false.
    if (got == 0) eof_ = true;
  }
}

// Moves past the line whose start was cut and returns the offset of its newline, or of the file's
// end if it has none. The pieces are dropped as they are passed, which ends the life of the view
// the cut gave. lastByte is carried from piece to piece because a '\r' may close one piece and its
// newline open the next.
uint64_t DocumentRecordReader::skipRestOfLine(bool& endsWithReturn) {
  line_cut_ = false;
  char lastByte = 0;
  for (;;) {
    const size_t from = std::max(begin_, searched_);
    const size_t newline = buffer_.find('\n', from);
    examined_ += (newline == std::string::npos ? buffer_.size() : newline + 1) - from;
    if (newline != std::string::npos) {
      // When the newline is the first unread byte, the byte before it was in the previous piece
      // and lastByte already holds it.
      if (newline > begin_) lastByte = buffer_[newline - 1];
      // With offset_ 100, begin_ 10 and the newline at 60, the line ends at 150 and the next
      // starts at 151.
      const uint64_t end = offset_ + (newline - begin_);
      offset_ = end + 1;
      begin_ = newline + 1;
      searched_ = begin_;
      line_ += 1;
      endsWithReturn = lastByte == '\r';
      return end;
    }
    if (buffer_.size() > begin_) lastByte = buffer_.back();
    // offset_ must take in the dropped bytes, or the end returned and the offsets of later records
    // would be short.
    offset_ += buffer_.size() - begin_;
    buffer_.clear();
    begin_ = 0;
    searched_ = 0;
    if (eof_) {
      line_ += 1;
      endsWithReturn = lastByte == '\r';
      return offset_;
    }
    buffer_.resize(kReadBytes);
    const size_t got = input_.read(buffer_.data(), kReadBytes);
    buffer_.resize(got);
    if (got == 0) eof_ = true;
  }
}

void DocumentRecordReader::checkId(const SourceRecord& record) const {
  if (record.id.empty()) malformed(record.line, "the record has no id");
  for (char c : record.id) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 ids, would be
    // negative and count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      malformed(record.line, "the id holds a control character");
    }
  }
}

// Clears the id and text before parsing, since the parsers append to the text. The id check after
// the switch applies to the records of all formats, including those whose text is not loaded.
bool DocumentRecordReader::next(SourceRecord& record) {
  record.id.clear();
  record.text.clear();
  bool found = false;
  switch (options_.format) {
    case RecordFormat::kTrec:
      found = nextTrec(record);
      break;
    case RecordFormat::kJsonl:
      found = nextJsonl(record);
      break;
    case RecordFormat::kTsv:
      found = nextTsv(record);
      break;
    // Has no records to split here, so next() returns false at once.
    case RecordFormat::kFiles:
      break;
  }
  if (found) checkId(record);
  return found;
}

// Reads up to the next <DOC>, gathers the content up to </DOC>, takes the id out of it and keeps
// either all that remains or the named elements. Anything but blank lines between records is
// fatal.
bool DocumentRecordReader::nextTrec(SourceRecord& record) {
  std::string_view line;
  for (;;) {
    if (!nextLineOrStart(line, true)) return false;
    if (line_cut_) {
      // A long line between records: its start tells whether it may be
      // one (a <DOC> line, or blank), before the rest is read.
      if (!blankLine(line) && !leftTrimmed(line).starts_with(kDocOpen)) {
        malformed(last_line_, "text outside <DOC> ... </DOC>");
      }
      // The start was acceptable, so the same line is now read whole.
      nextLine(line);
    }
    if (leftTrimmed(line).starts_with(kDocOpen)) break;
    if (!blankLine(line)) malformed(last_line_, "text outside <DOC> ... </DOC>");
  }
  // Saved now because the reads below move last_line_ and last_offset_ on.
  record.line = last_line_;
  record.offset = last_offset_;
  // The content: what follows <DOC> on its line, the lines after it, and
  // what precedes </DOC> on its line.
  std::string content(leftTrimmed(line).substr(kDocOpen.size()));
  content.push_back('\n');
  for (;;) {
    size_t close = content.find(kDocClose);
    if (close != std::string::npos && close + kDocClose.size() <= content.size()) {
      // </DOC> on the <DOC> line itself.
      content.resize(close);
      break;
    }
    if (!nextLine(line)) {
      malformed(record.line, "the record has no </DOC>");
    }
    // An opening tag at the start of a line shows that the record before it was never closed;
    // without this check two records would run together. In the middle of a line it counts as
    // text.
    if (leftTrimmed(line).starts_with(kDocOpen)) {
      malformed(last_line_,
                "<DOC> before the </DOC> of the record at line " + std::to_string(record.line));
    }
    close = line.find(kDocClose);
    if (close != std::string_view::npos) {
      content.append(line.substr(0, close));
      if (!blankLine(line.substr(close + kDocClose.size()))) {
        malformed(last_line_, "text after </DOC>");
      }
      break;
    }
    content.append(line);
    content.push_back('\n');
  }
  // offset_ is past the whole line of </DOC>, so the range covers full lines, newline included.
  record.length = offset_ - record.offset;

  const size_t docno = content.find(kDocnoOpen);
  if (docno == std::string::npos) malformed(record.line, "the record has no <DOCNO>");
  const size_t docnoEnd = content.find(kDocnoClose, docno);
  if (docnoEnd == std::string::npos) malformed(record.line, "<DOCNO> without </DOCNO>");
  const size_t idBegin = docno + kDocnoOpen.size();
  record.id = std::string(trimmed(std::string_view(content).substr(idBegin, docnoEnd - idBegin)));
  if (record.id.empty()) malformed(record.line, "the <DOCNO> is empty");
  // The element is cut out so that the id does not become part of the text.
  content.erase(docno, docnoEnd + kDocnoClose.size() - docno);

  if (options_.fields.empty()) {
    record.text = std::move(content);
    return true;
  }
  // The named elements in record order: at each "<", an opening tag of a
  // named field takes the text up to its closing tag.
  size_t at = 0;
  // For field "T" and content "x<T>ab</T>y", the tag is found at 1 and the text runs from 4 to 6.
  // "ab" and a newline are added, and the search goes on at 10.
  while ((at = content.find('<', at)) != std::string::npos) {
    bool taken = false;
    for (const std::string& field : options_.fields) {
      const std::string open = "<" + field + ">";
      if (content.compare(at, open.size(), open) != 0) continue;
      const std::string close = "</" + field + ">";
      const size_t begin = at + open.size();
      size_t end = content.find(close, begin);
      // An element that is never closed runs to the end of the content.
      if (end == std::string::npos) end = content.size();
      record.text.append(content, begin, end - begin);
      record.text.push_back('\n');
      field_found_ = true;
      // Going on behind the closing tag means that a named element inside a taken one is not added
      // twice.
      at = end == content.size() ? end : end + close.size();
      taken = true;
      break;
    }
    if (!taken) ++at;
  }
  return true;
}

// Finds the next line that is not blank for the JSON and TSV parsers and notes its place in the
// record. It can return with line_cut_ still set, when long records are read in pieces; `line` is
// then just the start.
bool DocumentRecordReader::nextRecordLine(SourceRecord& record, std::string_view& line) {
  for (;;) {
    if (!nextLineOrStart(line, true)) return false;
    if (line_cut_) {
      // A line past the bound: what its start shows is refused before the
      // rest is read; a TSV record whose text is read in pieces stops here.
      const std::string_view start = leftTrimmed(line);
      if (options_.format == RecordFormat::kJsonl && !start.empty() && start.front() != '{') {
        malformed(last_line_, "the line is not a JSON object");
      }
      if (options_.format == RecordFormat::kTsv && line.find('\t') == std::string_view::npos) {
        malformed(last_line_, "no tab after the id");
      }
      if (streams_long_records_) break;
      nextLine(line);
    }
    if (!blankLine(line)) break;
  }
  record.line = last_line_;
  record.offset = last_offset_;
  // After a cut offset_ has not moved and this is 0; nextTsv() sets the length once the rest of
  // the line is passed.
  record.length = offset_ - last_offset_;
  return true;
}

void DocumentRecordReader::readLongRecordsInPieces() {
  // Without chosen columns a TSV text is one unbroken byte range after the tab, so its place is
  // enough to read it later. Picking columns or parsing JSON needs the whole line.
  streams_long_records_ = options_.format == RecordFormat::kTsv && options_.fields.empty();
}

bool DocumentRecordReader::nextJsonl(SourceRecord& record) {
  std::string_view line;
  if (!nextRecordLine(record, line)) return false;

  // The strings taken from this element belong to the parser and last until its next parse, so
  // they are copied into the record. The get calls return an error code, so a true result below
  // means the value is missing or of another type.
  simdjson::dom::element root;
  auto error = json_->parser.parse(line.data(), line.size()).get(root);
  if (error)
    malformed(record.line, std::string("not valid JSON (") + simdjson::error_message(error) + ")");
  simdjson::dom::object object;
  if (root.get_object().get(object)) malformed(record.line, "the line is not a JSON object");

  // An id is a string or an integer.
  auto idOf = [&](std::string_view name) -> bool {
    simdjson::dom::element value;
    if (object.at_key(name).get(value)) return false;
    std::string_view text;
    int64_t number = 0;
    uint64_t unsignedNumber = 0;
    if (!value.get_string().get(text)) {
      record.id = std::string(text);
    } else if (!value.get_int64().get(number)) {
      record.id = std::to_string(number);
    } else if (!value.get_uint64().get(unsignedNumber)) {
      record.id = std::to_string(unsignedNumber);
    } else {
      malformed(record.line, "the id '" + std::string(name) + "' is not a string or an integer");
    }
    return true;
  };
  bool haveId = false;
  // A named id field is the sole one looked up, with no fallback to the usual names.
  if (!options_.idField.empty()) {
    haveId = idOf(options_.idField);
  } else {
    for (std::string_view name : {"id", "_id", "docid"}) {
      // The first name present wins; if its value has the wrong type, that is fatal and the next
      // name is not tried.
      if ((haveId = idOf(name))) break;
    }
  }
  if (!haveId) {
    malformed(record.line, options_.idField.empty()
                               ? std::string("no id (\"id\", \"_id\" or \"docid\")")
                               : "no id \"" + options_.idField + "\"");
  }

  // Appends the string member `name` (if there is one) after a newline
  // separating it from what came before; true when it was there.
  bool anyText = false;
  auto append = [&](std::string_view name) {
    simdjson::dom::element value;
    if (object.at_key(name).get(value)) return false;
    std::string_view text;
    if (value.get_string().get(text)) {
      malformed(record.line, "the member \"" + std::string(name) + "\" is not a string");
    }
    // Tests anyText and not the text's length, so an empty title still gets its newline: "" and
    // "b" give a newline and then "b".
    if (anyText) record.text.push_back('\n');
    record.text.append(text);
    anyText = true;
    if (!options_.fields.empty()) field_found_ = true;
    return true;
  };
  if (!options_.fields.empty()) {
    // Text follows the order of the options, not that of the line, and a named member that is
    // absent is passed over.
    for (const std::string& field : options_.fields) append(field);
  } else if (!append("contents")) {
    // Reached when there is no "contents"; either of these two alone is enough.
    append("title");
    append("text");
    if (!anyText) malformed(record.line, "no text (\"contents\", or \"title\" and \"text\")");
  }
  return true;
}

bool DocumentRecordReader::nextTsv(SourceRecord& record) {
  std::string_view line;
  // next() clears just the id and text, so these would otherwise keep the values of an earlier
  // long record.
  record.streamed = false;
  record.checkpoint = nullptr;
  if (!nextRecordLine(record, line)) return false;
  if (line_cut_ && streams_long_records_) {
    // A record past the bound: its id from the start of its line, its text
    // read again from the file when it is scanned.
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) malformed(record.line, "no tab after the id");
    // Copied before skipRestOfLine() drops the buffer that `line` points into.
    record.id = std::string(line.substr(0, tab));
    if (record.id.empty()) malformed(record.line, "the record has no id");
    record.streamed = true;
    record.checkpoint = line_checkpoint_;
    // For a record at 1000 with id "q7" the tab is at 2 and the text starts at 1003. If the line's
    // newline is at 5003, textLength is 4000, or 3999 when a '\r' comes before the newline.
    record.textOffset = record.offset + tab + 1;
    bool endsWithReturn = false;
    const uint64_t end = skipRestOfLine(endsWithReturn);
    record.textLength = end - record.textOffset - (endsWithReturn ? 1 : 0);
    record.length = offset_ - record.offset;
    return true;
  }
  // Drops the '\r' of a CRLF line, which would otherwise end up in the text or the last column.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos) malformed(record.line, "no tab after the id");
  record.id = std::string(line.substr(0, tab));
  if (record.id.empty()) malformed(record.line, "the record has no id");
  if (options_.fields.empty()) {
    // The first tab alone separates id from text; later tabs stay in the text.
    record.text = std::string(line.substr(tab + 1));
    return true;
  }
  // The columns, numbered from 1.
  std::vector<std::string_view> columns;
  size_t begin = 0;
  for (;;) {
    // "7", tab, "a", tab, "b" gives three columns, the id being column 1; two tabs in a row give
    // an empty column between them.
    const size_t end = line.find('\t', begin);
    columns.push_back(
        line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  bool first = true;
  for (const std::string& field : options_.fields) {
    const size_t column = static_cast<size_t>(std::stoul(field));
    // A line with too few columns is no error: with three columns and fields 2, 3 and 5, the text
    // is columns 2 and 3 with a newline between.
    if (column < 1 || column > columns.size()) continue;
    field_found_ = true;
    if (!first) record.text.push_back('\n');
    record.text.append(columns[column - 1]);
    first = false;
  }
  return true;
}

}  // namespace toolchain
