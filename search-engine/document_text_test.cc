/*
 * Writes small files into a scratch directory, opens them through DocumentText and compares the
 * text and title it gives with strings written out by hand. allText() drains a document through
 * read(), and recordSource() works out where a record starts. Each record case runs on the plain
 * file and again on a gzipped one, with the same expected result. Documents that cannot be read
 * must come out closed and without text. The compressed cases run the gzip and zstd programs, so
 * both must be installed.
 */
#include "search-engine/document_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test-support/test_support.h"

namespace toolchain {

namespace {

// The whole text of `document`, read in pieces of `piece` bytes.
std::string allText(DocumentText& document, size_t piece = 7) {
  // The small default piece makes read() resume in the middle of its pending text again and again.
  // A closed document returns 0 at once and so gives an empty string.
  std::string text;
  std::string buffer(piece, '\0');
  for (size_t got; (got = document.read(buffer.data(), buffer.size())) > 0;) {
    text.append(buffer, 0, got);
  }
  return text;
}

DocumentText::Source recordSource(const std::string& path, const std::string& bytes,
                                  const std::string& record, RecordFormat format) {
  DocumentText::Source source;
  source.path = path;
  source.record = true;
  // The offset counts uncompressed bytes, as Source::offset does, so it also holds for a gzipped
  // copy. The first match wins: `record` must occur in `bytes`, and not earlier than the place
  // meant.
  source.offset = bytes.find(record);
  source.length = record.size();
  source.records.format = format;
  return source;
}

TEST(DocumentTextTest, FilesGiveTheirTextAndTitleByKind) {
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    std::string text;
    std::string title;
  };
  // Markup is recognized by name or by start: "page" has no suffix but begins with a doctype after
  // a newline, and "n.XML" matches because names are lowered first. "a.txt" is neither, so its <b>
  // stays.
  const Case cases[] = {
      {"plain", "a.txt", "First line\n<b>kept</b> as it is\n", "First line\n<b>kept</b> as it is\n",
       "First line"},
      {"html by name", "g.html", "<h2>Track gauge</h2><p>The gauge &amp; rails</p>\n",
       "Track gauge The gauge & rails \n", "Track gauge"},
      {"html by its start", "page", "\n<!DOCTYPE html><title>T</title><p>x</p>", "\nT x ", "T"},
      {"xml", "n.XML", "<?xml version=\"1.0\"?><note><to>Ann</to></note>", "Ann ", "Ann"},
      {"empty", "e.txt", "", "", ""},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file(c.file), c.bytes);
    DocumentText document(DocumentText::fileSource(dir.file(c.file)));
    ASSERT_TRUE(document.isOpen()) << c.name;
    EXPECT_EQ(allText(document), c.text) << c.name;
    // Asked after the text is drained: a file's title comes from the start kept aside at opening,
    // which read() does not consume.
    EXPECT_EQ(document.title(), c.title) << c.name;
  }
  // A long HTML file, read in blocks: a tag across two of them is removed.
  const std::string longHtml = std::string((1 << 16) - 3, 'x') + "<p>tail</p>";
  writeFile(dir.file("long.html"), longHtml);
  DocumentText document(DocumentText::fileSource(dir.file("long.html")));
  // Pieces of 1000 bytes use up the first block and then make read() fetch the rest, which goes
  // through the same stripper object.
  EXPECT_EQ(allText(document, 1000), std::string((1 << 16) - 3, 'x') + " tail ");
}

TEST(DocumentTextTest, CompressedFilesAreReadDecompressedAndBadOnesAreAbsent) {
  ScratchDir dir;
  writeFile(dir.file("a.html"), "<title>Zipped</title><p>inside</p>\n");
  writeFile(dir.file("b.txt"), "zstd text\n");
  // Both commands replace their input, so only a.html.gz and b.txt.zst remain. The first still
  // counts as HTML, since .gz is dropped before the suffix is compared.
  ASSERT_EQ(
      std::system(("gzip " + dir.file("a.html") + " && zstd -q --rm " + dir.file("b.txt")).c_str()),
      0);
  DocumentText gzip(DocumentText::fileSource(dir.file("a.html.gz")));
  EXPECT_EQ(allText(gzip), "Zipped inside \n");
  EXPECT_EQ(gzip.title(), "Zipped");
  DocumentText zstd(DocumentText::fileSource(dir.file("b.txt.zst")));
  EXPECT_EQ(allText(zstd), "zstd text\n");
  // A gzip header whose deflate stream is garbage; a file that is gone.
  writeFile(dir.file("bad.txt.gz"), std::string("\x1f\x8b\x08\x00", 4) + std::string(40, 'x'));
  for (const char* name : {"bad.txt.gz", "missing.txt"}) {
    // The constructor brings a caught FatalError and an input that does not open to the same
    // state, from which read() gives 0 and title() an empty string.
    DocumentText absent(DocumentText::fileSource(dir.file(name)));
    EXPECT_FALSE(absent.isOpen()) << name;
    EXPECT_EQ(allText(absent), "") << name;
    EXPECT_EQ(absent.title(), "") << name;
  }
}

TEST(DocumentTextTest, RecordsGiveTheirTextAndTitleWithoutTheirEnvelope) {
  struct Case {
    const char* name;
    const char* file;
    RecordFormat format;
    std::string bytes;
    std::string record;  // the record of `bytes` read
    std::string titleField;
    std::string text;
    std::string title;
  };
  const std::string trec =
      "<DOC>\n<DOCNO> x1 </DOCNO>\n</DOC>\n"
      "<DOC>\n<DOCNO> FT-2 </DOCNO>\n<HEADLINE>\nRails &amp; <B>gauges</B>\n</HEADLINE>\n"
      "<TEXT>\n<P>The gauge.</P>\n</TEXT>\n</DOC>\n";
  // Searching from 1 skips the first record's own tag; the match is at 33, the length of that
  // record. A nonzero offset shows that reading starts at the record asked for.
  const std::string trecRecord = trec.substr(trec.find("<DOC>", 1));
  const std::string jsonl =
      "{\"id\": \"j0\", \"contents\": \"zero\"}\n"
      "{\"id\": \"j1\", \"title\": \"Caf\\u00e9 \\\"noir\\\"\", \"text\": \"a\\tb\\nc\"}\n";
  const std::string jsonlRecord = jsonl.substr(jsonl.find("{\"id\": \"j1\""));
  const std::string tsv = "t0\tzero\nt1\tone two three\tHeading\n";
  const std::string tsvRecord = "t1\tone two three\tHeading\n";
  // An empty titleField selects the default for the format: heading elements for trec, "title" for
  // jsonl, and for tsv no field at all, so the title is made from the text's first words. A named
  // field that yields no title falls back to the start of the text.
  const Case cases[] = {
      {"trec", "a.trec", RecordFormat::kTrec, trec, trecRecord, "",
       "Rails & gauges \n\n\nThe gauge. \n\n", "Rails & gauges"},
      {"trec, a title field", "a.trec", RecordFormat::kTrec, trec, trecRecord, "TEXT",
       "Rails & gauges \n\n\nThe gauge. \n\n", "The gauge."},
      {"jsonl", "a.jsonl", RecordFormat::kJsonl, jsonl, jsonlRecord, "",
       "Caf\xC3\xA9 \"noir\"\na\tb\nc", "Caf\xC3\xA9 \"noir\""},
      {"jsonl, a missing title field: the first line", "a.jsonl", RecordFormat::kJsonl, jsonl,
       jsonlRecord, "headline", "Caf\xC3\xA9 \"noir\"\na\tb\nc", "Caf\xC3\xA9 \"noir\""},
      {"tsv: the first words", "a.tsv", RecordFormat::kTsv, tsv, tsvRecord, "",
       "one two three\tHeading", "one two three Heading"},
      {"tsv, a title column", "a.tsv", RecordFormat::kTsv, tsv, tsvRecord, "3",
       "one two three\tHeading", "Heading"},
      // An index that did not record its format: told from the bytes.
      {"trec, sniffed", "a.trec", RecordFormat::kFiles, trec, trecRecord, "",
       "Rails & gauges \n\n\nThe gauge. \n\n", "Rails & gauges"},
      {"jsonl, sniffed", "a.jsonl", RecordFormat::kFiles, jsonl, jsonlRecord, "",
       "Caf\xC3\xA9 \"noir\"\na\tb\nc", "Caf\xC3\xA9 \"noir\""},
      {"tsv, sniffed", "a.tsv", RecordFormat::kFiles, tsv, tsvRecord, "", "one two three\tHeading",
       "one two three Heading"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    for (bool compressed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (compressed ? ", gzip" : ""));
      std::string path = dir.file(c.file);
      // Written anew on each pass because gzip replaces the plain file with the .gz one. Cases
      // share file names, so -f is needed to overwrite the .gz an earlier case left.
      writeFile(path, c.bytes);
      if (compressed) {
        ASSERT_EQ(std::system(("gzip -f " + path).c_str()), 0);
        path += ".gz";
      }
      DocumentText::Source source = recordSource(path, c.bytes, c.record, c.format);
      source.records.titleField = c.titleField;
      DocumentText document(source);
      ASSERT_TRUE(document.isOpen());
      EXPECT_EQ(allText(document), c.text);
      // For a named or default title field this opens a second reader at the same offset, resuming
      // from the checkpoint the first reading gave.
      EXPECT_EQ(document.title(), c.title);
    }
  }
}

TEST(DocumentTextTest, ARecordThatIsNoLongerThereIsAbsent) {
  ScratchDir dir;
  const std::string tsv = "t0\tzero\nt1\tone\n";
  writeFile(dir.file("a.tsv"), tsv);
  // The offset of a record that the file no longer has, and one inside a
  // record, where no record starts (the rest of its line has no tab).
  for (uint64_t offset : {uint64_t{1000}, uint64_t{3}}) {
    DocumentText::Source source = recordSource(dir.file("a.tsv"), tsv, "t1", RecordFormat::kTsv);
    // Replaces the valid offset 8 of "t1". The file has 15 bytes, so 1000 is past its end, while 3
    // points at the "z" of "zero".
    source.offset = offset;
    DocumentText document(source);
    EXPECT_FALSE(document.isOpen()) << offset;
    EXPECT_EQ(allText(document), "") << offset;
  }
  // A record gone bad: JSON that does not parse.
  writeFile(dir.file("a.jsonl"), "{\"id\": \"j0\", \"contents\": \n");
  // Passing "{" as both bytes and record gives offset 0; the length of 1 has no effect, as
  // DocumentText takes a record's end from the reader.
  DocumentText::Source source = recordSource(dir.file("a.jsonl"), "{", "{", RecordFormat::kJsonl);
  DocumentText bad(source);
  EXPECT_FALSE(bad.isOpen());
  EXPECT_EQ(bad.title(), "");
}

}  // namespace

}  // namespace toolchain
