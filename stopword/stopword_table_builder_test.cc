/*
 * Runs buildStopwordTable on scratch files and compares the whole output with text put together
 * from a map of bucket numbers to words. Short lists pin down word splitting and bucket numbers,
 * long ones cover words cut by a read and output larger than one write. One test loads the table
 * back, and the last expects the fatal line and status for unusable paths.
 */
#include "stopword/stopword_table_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

namespace {

using namespace std::string_view_literals;

// The hashed file with `words` on the lines of their buckets and bare
// numbers elsewhere.
std::string hashedFile(const std::map<int, std::string>& words) {
  std::string content;
  for (int i = 0; i < kStopwordBuckets; ++i) {
    content += std::to_string(i);
    auto found = words.find(i);
    // The map's value is appended as it stands, so several words of one bucket must already be
    // joined by single blanks in list order, as in "the the".
    if (found != words.end()) content += " " + found->second;
    content += "\n";
  }
  return content;
}

std::string buildFrom(std::string_view list) {
  ScratchDir dir;
  writeFile(dir.file("list"), std::string(list));
  buildStopwordTable(kStopwordBuckets, dir.file("list"), dir.file("hashed.dat"));
  return readFile(dir.file("hashed.dat"));
}

struct BuildCase {
  const char* name;
  // A view with its own length lets a list hold a zero byte, which a plain literal would end at.
  std::string_view list;
  std::map<int, std::string> words;
};

// The bucket numbers are byte sums modulo 397: "about" sums to 539, which gives 142. For the byte
// 0xe9, 144 is (2^32 - 23) % 397, the byte taken as signed -23 and wrapped to 32 bits, not 233.
const BuildCase kBuildCases[] = {
    {"Example",
     "the of and a about the",
     {{97, "a"}, {142, "about"}, {213, "of"}, {307, "and"}, {321, "the the"}}},
    {"Empty", "", {}},
    {"WhiteSpaceOnly", " \t\n\v\f\r\n\n", {}},
    {"EveryWhiteSpaceSeparates",
     "the\tof\nand\va\fabout\r\nthe\n",
     {{97, "a"}, {142, "about"}, {213, "of"}, {307, "and"}, {321, "the the"}}},
    {"CaseIsKept", "The the\n", {{289, "The"}, {321, "the"}}},
    {"LastWordWithoutNewline", "of\nthe", {{213, "of"}, {321, "the"}}},
    {"WordsAsTheyStand", "don't,\n", {{(100 + 111 + 110 + 39 + 116 + 44) % 397, "don't,"}}},
    {"OtherBytesBelongToWords", "\xe9 a\0b"sv, {{144, "\xe9"}, {97 + 98, std::string("a\0b", 3)}}},
};

TEST(StopwordTableBuilderTest, WritesEveryBucketLineInOrder) {
  for (const BuildCase& c : kBuildCases) {
    EXPECT_EQ(buildFrom(c.list), hashedFile(c.words)) << c.name;
  }
}

TEST(StopwordTableBuilderTest, LongWordsStayWhole) {
  // A word longer than 49 bytes, one that spans the builder's read buffer,
  // and one of a megabyte.
  std::string fifty(50, 'q');
  // With reads of 65536 bytes, the first ends after "abcdef" and the second brings "ghijkl".
  std::string spanning = std::string(65530, ' ') + "abcdefghijkl";
  std::string huge(1 << 20, 'z');
  auto bucketOf = [](const std::string& word) { return stopwordHash(word); };
  EXPECT_EQ(buildFrom(fifty + "\n"), hashedFile({{bucketOf(fifty), fifty}}));
  EXPECT_EQ(buildFrom(spanning), hashedFile({{bucketOf("abcdefghijkl"), "abcdefghijkl"}}));
  EXPECT_EQ(buildFrom(huge), hashedFile({{bucketOf(huge), huge}}));
}

TEST(StopwordTableBuilderTest, MillionWordListRoundTrips) {
  std::string list;
  std::string word = "aaaaa";
  for (int i = 0; i < 1000000; ++i) {
    // Writes i in base 26, lowest digit first, so 27 gives "bbaaa". 26^5 exceeds a million, so no
    // word repeats and "zzzzz" is never reached.
    for (size_t k = 0, n = static_cast<size_t>(i); k < 5; ++k, n /= 26) {
      word[k] = static_cast<char>('a' + n % 26);
    }
    list += word;
    list += i % 10 == 0 ? '\n' : ' ';
  }
  ScratchDir dir;
  writeFile(dir.file("list"), list);
  buildStopwordTable(kStopwordBuckets, dir.file("list"), dir.file("hashed.dat"));
  StopwordTable table = loadStopwordTable(dir.file("hashed.dat"));
  // The total shows lost or split words that the few lookups below could miss.
  size_t entries = 0;
  for (int i = 0; i < kStopwordBuckets; ++i) entries += table.bucket(i).size();
  EXPECT_EQ(entries, 1000000u);
  EXPECT_TRUE(table.contains("aaaaa"));
  EXPECT_TRUE(table.contains(word));
  EXPECT_FALSE(table.contains("zzzzz"));
}

void expectOpenError(const std::string& input, const std::string& output,
                     const std::string& named) {
  SCOPED_TRACE(named);
  expectFatal([&] { buildStopwordTable(kStopwordBuckets, input, output); }, ConsoleStream::kStdout,
              "error open file:" + named + "\n", 1);
}

TEST(StopwordTableBuilderTest, UnopenableFilesAreFatal) {
  ScratchDir dir;
  writeFile(dir.file("list"), "the\n");
  writeFile(dir.file("hashed.dat"), "old\n");
  expectOpenError(dir.file("missing"), dir.file("hashed.dat"), dir.file("missing"));
  expectOpenError(dir.path(), dir.file("hashed.dat"), dir.path());
  // The old content survives because the list is opened before the output is created.
  EXPECT_EQ(readFile(dir.file("hashed.dat")), "old\n");
  makeDir(dir.file("out"));
  expectOpenError(dir.file("list"), dir.file("out"), dir.file("out"));
  // A write that fails is no success either.
  expectOpenError(dir.file("list"), "/dev/full", "/dev/full");
}

}  // namespace

}  // namespace toolchain
