// DocumentText is the text of one indexed document as search reads it
// after indexing, the one way every reader of a document's text goes: the
// snippets, the titles, the document page and the phrase checks of the
// query language, so that they all see the same text. A document is
// - a file: its path (read decompressed when its name ends in .gz or .zst,
//   as tarnix read it), or
// - a record: its collection file, the byte offset and length of the
//   record in the decompressed file, and the record format tarnix read it
//   in; it is read back through the record reader tarnix indexed it with,
//   so its text is the text indexed.
// What it gives is text, never markup or a record's envelope:
// - a plain file: its bytes as they are;
// - an HTML or XML file (its name ends in .html, .htm, .xhtml, .xml, .sgml
//   or .sgm before any .gz or .zst, or its start is "<!DOCTYPE", "<html" or
//   "<?xml"): its bytes with markup removed (markup_stripper.h);
// - a TREC record: its text (without <DOCNO>, or the --fields elements)
//   with markup removed; a JSON-lines record: its text members, unescaped;
//   a TSV record: its text columns.
// Its title is the one title_finder.h gives for its kind; a record's title
// field is --title-field (an element for trec, a member for jsonl) or
// --title-column (tsv) as the index records them, else TITLE, HEADLINE or
// HEAD (trec) or "title" (jsonl).
//
// Reading is bounded: a file is read a block at a time as asked; a record
// is held whole, as tarnix held it. A document that cannot be read (gone,
// or its compressed stream or its record gone bad since it was indexed)
// reads as no text: isOpen() is false, and no fatal condition ends the
// program (a server keeps answering).
#ifndef SEARCH_DOCUMENT_TEXT_H_
#define SEARCH_DOCUMENT_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "record-input/compressed_input.h"
#include "record-input/record_options.h"
#include "search-engine/markup_stripper.h"

namespace toolchain {

class DocumentText {
 public:
  struct Source {
    // The file to open: the document itself, or a record's collection file.
    std::string path;
    bool record = false;
    // A record's bytes in the decompressed file.
    uint64_t offset = 0;
    uint64_t length = 0;
    // How the index's records were read (format, fields, id and title
    // fields). A record whose format is kFiles (an index that did not
    // record it) is taken for the format its bytes start like: "<" trec,
    // "{" jsonl, else tsv.
    RecordOptions records;
  };

  // Opens the document of `source`.
  explicit DocumentText(const Source& source);
  DocumentText(const DocumentText&) = delete;
  DocumentText& operator=(const DocumentText&) = delete;
  ~DocumentText();

  // The document of the file at `path`.
  static Source fileSource(const std::string& path);

  // False when the document cannot be read: it then has no text and no
  // title.
  bool isOpen() const { return open_; }

  // Reads up to `capacity` bytes of the text into `out` and returns how
  // many; 0 only at its end. A file that goes bad part way ends there.
  size_t read(char* out, size_t capacity);

  // The document's title (title_finder.h); empty when it has none. Reads
  // at most the start of a file (already read when the text was opened)
  // or a record's title field.
  std::string title();

 private:
  void openFile();
  void openRecord();
  // Moves the next block of the file, as text, into pending_; false at its
  // end.
  bool readBlock();

  Source source_;
  bool open_ = false;
  bool markup_ = false;
  std::unique_ptr<CompressedInput> input_;  // a file's
  bool input_done_ = false;
  MarkupStripper stripper_;
  std::string raw_start_;  // a file's first kTitleReadBytes bytes as they are
  std::string pending_;    // text not yet handed out
  size_t pending_at_ = 0;
  // A record's text and where its reading may resume for its title.
  std::shared_ptr<const CompressedInput::Checkpoint> checkpoint_;
};

}  // namespace toolchain

#endif  // SEARCH_DOCUMENT_TEXT_H_
