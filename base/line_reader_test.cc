/*
 * Tests LineReader on real files, and File's refusal of directories. readLines takes content
 * through a scratch file, File and LineReader, and copies each line, since a view ends with the
 * next call.
 */
#include "base/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

std::vector<std::string> readLines(const std::string& content) {
  ScratchDir dir;
  writeFile(dir.file("f"), content);
  File file = File::openForReading(dir.file("f"));
  LineReader reader(file.get());
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  return lines;
}

TEST(LineReaderTest, SplitsAtNewlines) {
  EXPECT_EQ(readLines(""), std::vector<std::string>{});
  EXPECT_EQ(readLines("a\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(readLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(readLines("\n"), std::vector<std::string>{""});
}

TEST(LineReaderTest, LinesLongerThanTheBufferStayWhole) {
  // Longer than the reader's buffer of 65536 bytes: the first line takes five reads to complete,
  // and the last one ends without a newline.
  std::string longLine(300000, 'x');
  EXPECT_EQ(readLines(longLine + "\nshort\n" + longLine),
            (std::vector<std::string>{longLine, "short", longLine}));
}

TEST(FileTest, DirectoryCannotBeOpened) {
  ScratchDir dir;
  EXPECT_FALSE(File::openForReading(dir.path()).isOpen());
  EXPECT_FALSE(File::openForWriting(dir.path()).isOpen());
}

}  // namespace

}  // namespace toolchain
