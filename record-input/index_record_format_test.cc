/*
 * Checks the small file that keeps an index's record format: what write stores must come back
 * through both read and parse, which also have to refuse the same bad bytes with the same message.
 * Each test works on one path in its own scratch directory.
 */
#include "record-input/index_record_format.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

TEST(IndexRecordFormatTest, WritesWhatReadsBackAndNothingForFiles) {
  ScratchDir dir;
  const std::string path = dir.file("recordformat");
  RecordOptions options;
  options.format = RecordFormat::kJsonl;
  options.fields = {"title", "body text"};
  // The newline inside this name has to survive the round trip, which taking the file apart at
  // line ends alone would not manage.
  options.idField = "doc\nid";
  options.titleField = "headline";
  options.skipDuplicates = true;
  IndexRecordFormat::write(path, options);
  const RecordOptions read = IndexRecordFormat::read(path);
  EXPECT_EQ(read.format, RecordFormat::kJsonl);
  EXPECT_EQ(read.fields, options.fields);
  EXPECT_EQ(read.idField, options.idField);
  EXPECT_EQ(read.titleField, options.titleField);
  // Set to true before the write yet false here: the file does not carry this option.
  EXPECT_FALSE(read.skipDuplicates);
  // The bytes a reader read already give the same options.
  const RecordOptions parsed = IndexRecordFormat::parse(path, readFile(path));
  EXPECT_EQ(parsed.format, RecordFormat::kJsonl);
  EXPECT_EQ(parsed.fields, options.fields);
  EXPECT_EQ(parsed.idField, options.idField);
  EXPECT_EQ(parsed.titleField, options.titleField);
  // The files format removes the file; without one an index reads as files.
  IndexRecordFormat::write(path, RecordOptions{});
  EXPECT_FALSE(fileExists(path));
  EXPECT_EQ(IndexRecordFormat::read(path).format, RecordFormat::kFiles);
}

TEST(IndexRecordFormatTest, RefusesAFileNotOfItsForm) {
  ScratchDir dir;
  const std::string path = dir.file("recordformat");
  // In order: an empty file, an unknown format name, a field ahead of the format, an unknown
  // leading number, a length of 9 for the five letters of "short", and the files format, which is
  // expressed by having no file at all.
  for (const char* bytes : {"", "0 3 xml\n", "1 5 title\n0 3 tsv\n", "0 3 tsv\n9 1 x\n",
                            "0 3 tsv\n1 9 short\n", "0 5 files\n"}) {
    writeFile(path, bytes);
    expectFatal([&] { IndexRecordFormat::read(path); }, ConsoleStream::kStderr,
                "Error: bad record format file '" + path + "'\n", 1);
    expectFatal([&] { IndexRecordFormat::parse(path, bytes); }, ConsoleStream::kStderr,
                "Error: bad record format file '" + path + "'\n", 1);
  }
}

}  // namespace

}  // namespace toolchain
