#include "search-engine/document_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/fatal_error.h"
#include "record-input/document_record_reader.h"
#include "search-engine/text_bytes.h"
#include "search-engine/title_finder.h"

namespace toolchain {

namespace {

// A file is read in blocks of this size.
constexpr size_t kBlockBytes = 1 << 16;
static_assert(kTitleReadBytes <= kBlockBytes);

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// True when the name of `path` (before a .gz or .zst) says HTML or XML.
bool markupName(const std::string& path) {
  std::string name = asciiLowerCase(path.substr(path.rfind('/') + 1));
  for (const char* compressed : {".gz", ".zst"}) {
    if (endsWith(name, compressed)) name.resize(name.size() - std::strlen(compressed));
  }
  for (const char* suffix : {".html", ".htm", ".xhtml", ".xml", ".sgml", ".sgm"}) {
    if (endsWith(name, suffix)) return true;
  }
  return false;
}

// True when `start` begins (after blanks and a byte-order mark) as an HTML
// or XML document does.
bool markupStart(std::string_view start) {
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
  while (!start.empty() && (start.front() == ' ' || start.front() == '\t' ||
                            start.front() == '\r' || start.front() == '\n')) {
    start.remove_prefix(1);
  }
  const std::string lower = asciiLowerCase(start.substr(0, 16));
  return lower.starts_with("<!doctype") || lower.starts_with("<html") || lower.starts_with("<?xml");
}

// The format a record's first bytes say, for an index that did not record
// it.
RecordFormat sniffedFormat(const std::string& path, uint64_t offset) {
  std::string start;
  try {
    if (!readDecompressedRange(path, offset, 256, start)) return RecordFormat::kTsv;
  } catch (const FatalError&) {
    return RecordFormat::kTsv;
  }
  const size_t first = start.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && start[first] == '<') return RecordFormat::kTrec;
  if (first != std::string::npos && start[first] == '{') return RecordFormat::kJsonl;
  return RecordFormat::kTsv;
}

}  // namespace

DocumentText::Source DocumentText::fileSource(const std::string& path) {
  Source source;
  source.path = path;
  return source;
}

DocumentText::DocumentText(const Source& source) : source_(source) {
  try {
    if (source_.record) {
      openRecord();
    } else {
      openFile();
    }
  } catch (const FatalError&) {
    // The reader's message names the file and the fault; a page or a
    // snippet has no console to print it to, so the document reads as
    // absent.
    open_ = false;
    pending_.clear();
  }
}

DocumentText::~DocumentText() = default;

void DocumentText::openFile() {
  input_ = std::make_unique<CompressedInput>(source_.path);
  if (!input_->isOpen()) return;
  // The first block says whether the file is markup, and holds the start
  // a title is found in.
  std::string block(kBlockBytes, '\0');
  size_t filled = 0;
  while (filled < block.size()) {
    const size_t got = input_->read(block.data() + filled, block.size() - filled);
    if (got == 0) {
      input_done_ = true;
      break;
    }
    filled += got;
  }
  block.resize(filled);
  open_ = true;
  raw_start_ = block.substr(0, std::min(block.size(), kTitleReadBytes));
  markup_ = markupName(source_.path) || markupStart(block);
  if (markup_) {
    stripper_.feed(block, pending_);
    if (input_done_) stripper_.finish(pending_);
  } else {
    pending_ = std::move(block);
  }
}

void DocumentText::openRecord() {
  if (source_.records.format == RecordFormat::kFiles) {
    source_.records.format = sniffedFormat(source_.path, source_.offset);
  }
  DocumentRecordReader reader(source_.path, source_.records);
  if (!reader.isOpen()) return;
  reader.startAt(source_.offset, 1);
  SourceRecord record;
  // A record must start where the index says (the file may have changed).
  if (!reader.next(record) || record.offset != source_.offset) return;
  // Where a second reading, of the title field, may resume.
  checkpoint_ = reader.checkpointBefore(source_.offset);
  open_ = true;
  if (source_.records.format == RecordFormat::kTrec) {
    pending_ = MarkupStripper::strip(record.text);
  } else {
    pending_ = std::move(record.text);
  }
  // The blank lines a record's tags leave before its text are not shown.
  pending_.erase(0, std::min(pending_.size(), pending_.find_first_not_of(" \t\r\n")));
  input_done_ = true;
}

bool DocumentText::readBlock() {
  if (input_done_ || input_ == nullptr) return false;
  std::string block(kBlockBytes, '\0');
  size_t got = 0;
  try {
    got = input_->read(block.data(), block.size());
  } catch (const FatalError&) {
    // Gone bad part way: the text ends where it could be read.
    got = 0;
  }
  block.resize(got);
  if (got == 0) input_done_ = true;
  pending_.erase(0, pending_at_);
  pending_at_ = 0;
  if (markup_) {
    stripper_.feed(block, pending_);
    if (input_done_) stripper_.finish(pending_);
  } else {
    pending_ += block;
  }
  return true;
}

size_t DocumentText::read(char* out, size_t capacity) {
  if (!open_ || capacity == 0) return 0;
  while (pending_at_ >= pending_.size()) {
    if (!readBlock()) return 0;
  }
  const size_t got = std::min(capacity, pending_.size() - pending_at_);
  std::memcpy(out, pending_.data() + pending_at_, got);
  pending_at_ += got;
  return got;
}

std::string DocumentText::title() {
  if (!open_) return "";
  if (!source_.record) return markup_ ? titleOfMarkup(raw_start_) : titleOf(raw_start_);
  // A record's title field, read as the record's text was, from where
  // that reading found the record.
  RecordOptions titleOptions = source_.records;
  const RecordFormat format = titleOptions.format;
  if (!titleOptions.titleField.empty()) {
    titleOptions.fields = {titleOptions.titleField};
  } else if (format == RecordFormat::kTrec) {
    titleOptions.fields = {"TITLE", "HEADLINE", "HEAD", "title", "headline", "head"};
  } else if (format == RecordFormat::kJsonl) {
    titleOptions.fields = {"title"};
  } else {
    titleOptions.fields.clear();
  }
  std::string title;
  if (!titleOptions.fields.empty()) {
    try {
      DocumentRecordReader reader(source_.path, titleOptions);
      SourceRecord record;
      if (reader.isOpen()) {
        reader.startAt(source_.offset, 1, checkpoint_);
        if (reader.next(record)) title = titleOfField(record.text, format == RecordFormat::kTrec);
      }
    } catch (const FatalError&) {
      // A title field that is not text (a JSON number): no title from it.
      title.clear();
    }
  }
  if (!title.empty()) return title;
  // Else the text's start: its first line, or for a TSV record (one long
  // line) its first words.
  const std::string_view text =
      std::string_view(pending_).substr(0, std::min(pending_.size(), kTitleReadBytes));
  return format == RecordFormat::kTsv ? titleOfWords(text) : titleOf(text);
}

}  // namespace toolchain
