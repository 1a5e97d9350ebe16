/*
 * Checks readRecordText on real files in a scratch folder: plain and gzip ranges are returned as
 * asked, while a corrupt or missing file gives false and an empty string.
 */
#include "search/record_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test-support/test_support.h"

namespace toolchain {
namespace {

TEST(RecordTextTest, ReadsARangeAndTreatsABadStreamAsAbsent) {
  ScratchDir dir;
  writeFile(dir.path() + "/plain.tsv", "d1\tfirst record\nd2\tsecond record\n");
  writeFile(dir.path() + "/good.tsv", "d1\tcompressed record\n");
  ASSERT_EQ(std::system(("gzip " + dir.path() + "/good.tsv").c_str()), 0);
  // A gzip header whose deflate stream is garbage.
  writeFile(dir.path() + "/bad.tsv.gz", std::string("\x1f\x8b\x08\x00", 4) + std::string(40, 'x'));

  std::string text;
  // The first line takes 16 bytes (2 + tab + 12 + newline), so offset 16 starts the second.
  EXPECT_TRUE(readRecordText(dir.path() + "/plain.tsv", 16, 6, text));
  EXPECT_EQ(text, "d2\tsec");
  // Offset 3 counts decompressed bytes, past "d1" and its tab.
  EXPECT_TRUE(readRecordText(dir.path() + "/good.tsv.gz", 3, 10, text));
  EXPECT_EQ(text, "compressed");
  // Old content proves that a failed read clears the string.
  text = "stale";
  EXPECT_FALSE(readRecordText(dir.path() + "/bad.tsv.gz", 0, 10, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(readRecordText(dir.path() + "/missing.tsv", 0, 10, text));
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace toolchain
