#include "base/record_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test-support/test_support.h"

namespace toolchain {

namespace {

TEST(RecordFileTest, StringsOfAnyBytesComeBackWithTheirNumbers) {
  ScratchDir dir;
  const std::string tricky("a b\nc\r\xff\0z", 9);
  std::string out;
  appendRecord(out, {12, -3}, tricky);
  appendRecord(out, {0, 7}, "");
  appendRecord(out, {INT64_MAX, -INT64_MAX}, "");
  writeFile(dir.file("records"), out);

  RecordReader reader(dir.file("records"));
  ASSERT_TRUE(reader.isOpen());
  std::vector<int64_t> numbers;
  std::string_view text;
  ASSERT_TRUE(reader.next(2, numbers, text));
  EXPECT_EQ(numbers, (std::vector<int64_t>{12, -3}));
  EXPECT_EQ(text, tricky);
  ASSERT_TRUE(reader.next(2, numbers, text));
  EXPECT_EQ(numbers, (std::vector<int64_t>{0, 7}));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(reader.next(2, numbers, text));
  EXPECT_EQ(numbers, (std::vector<int64_t>{INT64_MAX, -INT64_MAX}));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(reader.next(2, numbers, text));
  EXPECT_FALSE(reader.malformed());
}

TEST(RecordFileTest, RecordsOfAnotherFormAreMalformed) {
  struct Case {
    const char* bytes;
    size_t numbers;
  };
  static const Case kCases[] = {
      {"1 3 abc", 1},     // no newline after the string
      {"1 9 abc\n", 1},   // length past the end
      {"x 3 abc\n", 1},   // not a number
      {"1 2 abc\n", 1},   // the byte after the string is no newline
      {"3 abc\n", 1},     // a number missing
      {"1  3 abc\n", 1},  // two blanks
      // Numbers past the largest 64-bit integer, one of them so large that
      // ten times it wraps round past 2^64 to a small number.
      {"9223372036854775808 0 \n", 1},
      {"20000000000000000000 0 \n", 1},
  };
  for (const Case& c : kCases) {
    ScratchDir dir;
    writeFile(dir.file("records"), c.bytes);
    RecordReader reader(dir.file("records"));
    std::vector<int64_t> numbers;
    std::string_view text;
    EXPECT_FALSE(reader.next(c.numbers, numbers, text)) << c.bytes;
    EXPECT_TRUE(reader.malformed()) << c.bytes;
  }
  RecordReader missing("/nonexistent/records");
  EXPECT_FALSE(missing.isOpen());
}

}  // namespace

}  // namespace toolchain
