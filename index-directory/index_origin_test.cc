#include "index-directory/index_origin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "test-support/test_support.h"

namespace toolchain {

namespace {

TEST(IndexOriginTest, ReadsTheFirstLineAsAFolderFromHere) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // DIR/docs/origin; none: no such file
    std::string folder;               // what read gives, "DIR/" standing for the index
  };
  const Case kCases[] = {
      {"relative", "../work\n", "DIR/../work"},
      {"absolute", "/srv/collection\n", "/srv/collection"},
      {"carriage return and further lines", "sub\r\nsecond\n", "DIR/sub"},
      {"no newline", "sub", "DIR/sub"},
      {"empty line", "\nsub\n", ""},
      {"empty file", "", ""},
      {"no file", std::nullopt, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    makeDir(dir.file("docs"));
    if (c.file.has_value()) writeFile(IndexOrigin::pathIn(dir.path()), *c.file);
    std::string expected = c.folder;
    if (expected.starts_with("DIR/")) expected = dir.path() + expected.substr(3);
    EXPECT_EQ(IndexOrigin::read(dir.path()), expected);
  }
}

// A FIFO in the file's place is no record; opening it plainly would wait for
// a writer for ever.
TEST(IndexOriginTest, AFifoIsNoRecordAndIsNotWaitedFor) {
  ScratchDir dir;
  makeDir(dir.file("docs"));
  ASSERT_EQ(::mkfifo(IndexOrigin::pathIn(dir.path()).c_str(), 0600), 0);
  EXPECT_EQ(IndexOrigin::read(dir.path()), "");
}

}  // namespace

}  // namespace toolchain
