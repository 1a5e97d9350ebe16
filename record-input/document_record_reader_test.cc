/*
 * Runs the record reader over files written to a scratch directory and compares ids, texts, line
 * numbers and fatal messages with literal expectations. Short cases go through readAll, which
 * drains a reader into a vector; the cases about position or cost hold a reader themselves, since
 * they need startAt, checkpointBefore or bytesExamined. A fatal condition arrives as a FatalError
 * exception, so a test can catch it and go on to its next case. Compressed input is made by
 * running the gzip and zstd commands through the shell, so both have to be installed.
 */
#include "record-input/document_record_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "record-input/compressed_input.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

struct Read {
  std::string id;
  std::string text;
  int64_t line;
};

std::vector<Read> readAll(const std::string& path, const RecordOptions& options) {
  DocumentRecordReader reader(path, options);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return void and cannot stand in a
  // function that returns a value. A file that does not open is therefore reported, but the loop
  // below still runs.
  EXPECT_TRUE(reader.isOpen());
  std::vector<Read> records;
  // One SourceRecord is refilled by each call of next, so the loop copies out the fields to
  // compare before it asks for another.
  SourceRecord record;
  while (reader.next(record)) records.push_back({record.id, record.text, record.line});
  return records;
}

RecordOptions optionsOf(RecordFormat format, std::vector<std::string> fields = {}) {
  RecordOptions options;
  options.format = format;
  options.fields = std::move(fields);
  return options;
}

// Builds the whole message, final newline included, so it has to follow the wording that the
// header gives for next.
std::string malformed(const std::string& path, int line, const std::string& what) {
  return "Error: malformed record in '" + path + "' at line " + std::to_string(line) + ": " + what +
         "\n";
}

TEST(DocumentRecordReaderTest, ReadsEachFormat) {
  ScratchDir dir;
  struct Case {
    const char* name;
    RecordOptions options;
    std::string content;
    std::vector<Read> expected;
  } cases[] = {
      {"trec with nested tags and fields on the tag lines",
       optionsOf(RecordFormat::kTrec),
       "<DOC>\n<DOCNO> FT-1 </DOCNO>\n<TEXT>a <B>bold</B> word</TEXT>\n</DOC>\n\n"
       "<DOC>first line\n<DOCNO>FT-2</DOCNO>last</DOC>\n",
       {{"FT-1", "\n\n<TEXT>a <B>bold</B> word</TEXT>\n", 1}, {"FT-2", "first line\nlast", 6}}},
      {"trec fields in record order",
       optionsOf(RecordFormat::kTrec, {"TEXT", "HEADLINE"}),
       "<DOC>\n<DOCNO>X</DOCNO>\n<HEADLINE>head</HEADLINE><SKIP>no</SKIP>\n<TEXT>body</TEXT>\n"
       "</DOC>\n",
       {{"X", "head\nbody\n", 1}}},
      {"jsonl with escapes, unicode and the id forms",
       optionsOf(RecordFormat::kJsonl),
       "{\"id\": \"a\", \"contents\": \"line\\none \\\"q\\\" caf\\u00e9\"}\n\n"
       "{\"_id\": 7, \"title\": \"T\", \"text\": \"body\"}\r\n"
       "{\"docid\": \"c\", \"text\": \"only text\"}",
       {{"a", "line\none \"q\" caf\xc3\xa9", 1}, {"7", "T\nbody", 3}, {"c", "only text", 4}}},
      {"jsonl fields",
       optionsOf(RecordFormat::kJsonl, {"b", "a"}),
       "{\"id\": \"x\", \"a\": \"one\", \"b\": \"two\"}\n",
       {{"x", "two\none", 1}}},
      {"tsv with a tab in the text and a carriage return",
       optionsOf(RecordFormat::kTsv),
       "p1\tsome text\tmore\r\n\np2\t\n",
       {{"p1", "some text\tmore", 1}, {"p2", "", 3}}},
      {"tsv columns",
       optionsOf(RecordFormat::kTsv, {"3", "2"}),
       "p1\ttitle\tbody\n",
       {{"p1", "body\ntitle", 1}}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("records");
    writeFile(path, c.content);
    const std::vector<Read> got = readAll(path, c.options);
    // Stops the test on a wrong count, since the loop below indexes the expected records by the
    // positions of those read.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].id, c.expected[i].id) << c.name;
      EXPECT_EQ(got[i].text, c.expected[i].text) << c.name;
      EXPECT_EQ(got[i].line, c.expected[i].line) << c.name;
    }
  }
}

TEST(DocumentRecordReaderTest, RefusesMalformedRecordsNamingFileAndLine) {
  ScratchDir dir;
  const std::string path = dir.file("bad");
  struct Case {
    RecordFormat format;
    std::string content;
    int line;
    std::string what;
  } cases[] = {
      {RecordFormat::kTrec, "<DOC>\n<DOCNO>a</DOCNO>\ntext\n", 1, "the record has no </DOC>"},
      {RecordFormat::kTrec, "<DOC>\n<DOCNO>a</DOCNO>\n<DOC>\n<DOCNO>b</DOCNO>\n</DOC>\n", 3,
       "<DOC> before the </DOC> of the record at line 1"},
      {RecordFormat::kTrec, "<DOC>\ntext\n</DOC>\n", 1, "the record has no <DOCNO>"},
      {RecordFormat::kTrec, "stray\n<DOC>\n</DOC>\n", 1, "text outside <DOC> ... </DOC>"},
      {RecordFormat::kJsonl,
       "{\"id\": \"a\", \"contents\": \"x\"}\n{\"id\": \"b\", \"contents\": \n", 2,
       "not valid JSON (The JSON document has an improper structure: missing or superfluous "
       "commas, braces, missing keys, etc.)"},
      {RecordFormat::kJsonl, "[1, 2]\n", 1, "the line is not a JSON object"},
      {RecordFormat::kJsonl, "{\"contents\": \"x\"}\n", 1, "no id (\"id\", \"_id\" or \"docid\")"},
      {RecordFormat::kJsonl, "{\"id\": \"a\"}\n", 1,
       "no text (\"contents\", or \"title\" and \"text\")"},
      {RecordFormat::kJsonl, "{\"id\": \"a\\nb\", \"contents\": \"x\"}\n", 1,
       "the id holds a control character"},
      {RecordFormat::kTsv, "ok\ttext\n\tno id\n", 2, "the record has no id"},
      {RecordFormat::kTsv, "no tab here\n", 1, "no tab after the id"},
  };
  for (const Case& c : cases) {
    writeFile(path, c.content);
    expectFatal([&] { readAll(path, optionsOf(c.format)); }, ConsoleStream::kStderr,
                malformed(path, c.line, c.what), 1);
  }
}

TEST(DocumentRecordReaderTest, ReadsCompressedFilesAndRefusesCorruptOnes) {
  ScratchDir dir;
  const std::string plain = dir.file("p.tsv");
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "id" + std::to_string(i) + "\tsome words here\n";
  writeFile(plain, content);
  // Without -k gzip would delete its input, and zstd would find nothing to compress.
  ASSERT_EQ(std::system(("gzip -k " + plain + " && zstd -q -k " + plain).c_str()), 0);
  for (const std::string& path : {plain + ".gz", plain + ".zst"}) {
    std::string got;
    ASSERT_TRUE(readDecompressed(path, got));
    EXPECT_EQ(got, content) << path;
    EXPECT_EQ(readAll(path, optionsOf(RecordFormat::kTsv)).size(), 20000u) << path;
  }
  // Two gzip members one after the other read as one stream.
  writeFile(dir.file("two"), "a\tone\n");
  writeFile(dir.file("three"), "b\ttwo\n");
  ASSERT_EQ(
      std::system(
          ("cd " + dir.path() + " && gzip two three && cat two.gz three.gz > both.gz").c_str()),
      0);
  // The count is what proves the point: a reader that stopped at the end of the first member would
  // give 1.
  EXPECT_EQ(readAll(dir.file("both.gz"), optionsOf(RecordFormat::kTsv)).size(), 2u);

  // A flipped byte in the middle, and a stream cut short.
  std::string gz = readFile(plain + ".gz");
  std::string flipped = gz;
  // XOR with a nonzero mask changes the byte whatever its value was, so the stream is sure to
  // differ from the good one.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  writeFile(dir.file("flipped.gz"), flipped);
  writeFile(dir.file("short.gz"), gz.substr(0, gz.size() / 2));
  for (const char* name : {"flipped.gz", "short.gz"}) {
    const std::string path = dir.file(name);
    try {
      std::string got;
      readDecompressed(path, got);
      // Reached only when readDecompressed returned normally, that is, when the damage went
      // unnoticed.
      ADD_FAILURE() << name << " was read";
    } catch (const FatalError& error) {
      // Only the start of the message is compared, so the two kinds of damage may be worded
      // differently after it.
      EXPECT_TRUE(wordedMessage(error).starts_with("Error: cannot read '" + path +
                                                   "': the compressed stream is"))
          << wordedMessage(error);
      EXPECT_EQ(error.status(), 1);
    }
  }
}

// A line many reads long is searched for its end once, not again from its
// start after every read: the search looks at each byte of the file once.
TEST(DocumentRecordReaderTest, SearchesALongLineOnce) {
  ScratchDir dir;
  const std::string path = dir.file("long.tsv");
  // 9 MiB stays below the 16 MiB bound past which a line may be cut, so the record comes back
  // whole and its text can be compared.
  const std::string longText(size_t{9} << 20, 'w');
  const std::string content = "a\t" + longText + "\nb\tshort\n";
  writeFile(path, content);
  for (const RecordFormat format : {RecordFormat::kTsv, RecordFormat::kJsonl}) {
    if (format == RecordFormat::kJsonl) {
      writeFile(path, "{\"id\": \"a\", \"contents\": \"" + longText +
                          "\"}\n{\"id\": \"b\", \"contents\": \"short\"}\n");
    }
    DocumentRecordReader reader(path, optionsOf(format));
    SourceRecord record;
    ASSERT_TRUE(reader.next(record));
    EXPECT_EQ(record.text, longText);
    ASSERT_TRUE(reader.next(record));
    EXPECT_EQ(record.text, "short");
    EXPECT_FALSE(reader.next(record));
    // Searching again from the line's start after each read would break this limit: with reads of
    // 1 MiB, say, it would look at 1 + 2 + ... + 9 = 45 MiB for a file of little more than 9.
    EXPECT_LE(reader.bytesExamined(), readFile(path).size());
  }
}

// A line past the bound whose start already shows it is no record is
// refused there, before the rest of it is read: a stream of zero bytes ends
// within the first bound, however long it is.
TEST(DocumentRecordReaderTest, RefusesALongLineByItsStart) {
  ScratchDir dir;
  const std::string path = dir.file("zeros");
  // No newline anywhere, so the file is a single line of 40 MiB, well past the 16 MiB bound.
  writeFile(path, std::string(size_t{40} << 20, '\0'));
  for (const auto& [format, what] :
       {std::pair{RecordFormat::kTrec, "text outside <DOC> ... </DOC>"},
        std::pair{RecordFormat::kJsonl, "the line is not a JSON object"},
        std::pair{RecordFormat::kTsv, "no tab after the id"}}) {
    // Built outside the lambda, so that it outlives the fatal error and can still be asked how far
    // it looked.
    DocumentRecordReader reader(path, optionsOf(format));
    expectFatal(
        [&] {
          SourceRecord record;
          reader.next(record);
        },
        ConsoleStream::kStderr, malformed(path, 1, what), 1);
    // 20 MiB leaves 4 MiB above the bound for the reads to overshoot, yet is only half the file,
    // so a reader that went on to the end would fail here.
    EXPECT_LT(reader.bytesExamined(), size_t{20} << 20);
  }
}

TEST(DocumentRecordReaderTest, StartsAtARecordFoundEarlier) {
  ScratchDir dir;
  const std::string path = dir.file("r.tsv");
  writeFile(path, "a\tone\nb\ttwo\nc\tthree\n");
  ASSERT_EQ(std::system(("gzip -k " + path).c_str()), 0);
  for (const std::string& file : {path, path + ".gz"}) {
    DocumentRecordReader first(file, optionsOf(RecordFormat::kTsv));
    SourceRecord record;
    ASSERT_TRUE(first.next(record));
    ASSERT_TRUE(first.next(record));
    DocumentRecordReader again(file, optionsOf(RecordFormat::kTsv));
    again.startAt(record.offset, record.line);
    ASSERT_TRUE(again.next(record));
    EXPECT_EQ(record.id, "b");
    EXPECT_EQ(record.line, 2);
    ASSERT_TRUE(again.next(record));
    EXPECT_EQ(record.id, "c");
    EXPECT_EQ(record.line, 3);
  }
}

}  // namespace

namespace {

// A reader of a long gzip file starts at a record from a checkpoint that an
// earlier reading kept, as from the file's start.
TEST(DocumentRecordReaderTest, StartsFromACheckpointOfAnEarlierReading) {
  ScratchDir dir;
  const std::string path = dir.file("long.tsv");
  std::string content;
  for (int i = 0; i < 200000; ++i) {
    // The product stays within int: the largest, 199999 * 7919, is 1583792081. The remainder
    // scatters the numbers (13 gives 2944), so the lines repeat less and the compressed file stays
    // longer.
    content += "id" + std::to_string(i) + "\tpassage " + std::to_string(i * 7919 % 100003) + "\n";
  }
  writeFile(path, content);
  // Without -k only the .gz file is left, hence the suffix wherever a reader is opened.
  ASSERT_EQ(std::system(("gzip " + path).c_str()), 0);
  RecordOptions options;
  options.format = RecordFormat::kTsv;
  DocumentRecordReader first(path + ".gz", options);
  SourceRecord record;
  std::shared_ptr<const CompressedInput::Checkpoint> checkpoint;
  SourceRecord wanted;
  for (int i = 0; first.next(record); ++i) {
    if (i == 150000) {
      wanted = record;
      checkpoint = first.checkpointBefore(record.offset);
    }
  }
  // With a null checkpoint both passes below would start in the same way, and the test would show
  // nothing about checkpoints.
  ASSERT_NE(checkpoint, nullptr);
  for (const bool fromCheckpoint : {true, false}) {
    DocumentRecordReader again(path + ".gz", options);
    again.startAt(wanted.offset, wanted.line, fromCheckpoint ? checkpoint : nullptr);
    int count = 0;
    ASSERT_TRUE(again.next(record));
    EXPECT_EQ(record.id, "id150000");
    EXPECT_EQ(record.line, 150001);
    EXPECT_EQ(record.offset, wanted.offset);
    std::string last;
    while (again.next(record)) {
      ++count;
      last = record.id;
    }
    // Of the 200000 records, 150000 lie before the start and one was read above, which leaves
    // 49999.
    EXPECT_EQ(count, 49999);
    EXPECT_EQ(last, "id199999");
  }
}

}  // namespace

}  // namespace toolchain
