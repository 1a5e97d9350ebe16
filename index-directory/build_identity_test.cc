#include "index-directory/build_identity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/detail_line.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

std::string recordOf(const BuildIdentity& identity) {
  std::string text = identity.id + "\n";
  for (const BuildIdentity::Entry& entry : identity.files) {
    text += entry.path + " " + std::to_string(entry.size) + " " + entry.hash + "\n";
  }
  return text;
}

// Files measured on several threads, or taken from entries measured before,
// give the record of one thread reading each in turn; files that are not
// there are left out wherever they stand.
TEST(BuildIdentityTest, ThreadsAndEarlierEntriesGiveTheRecordOfOneReading) {
  ScratchDir dir;
  makeDir(dir.file("docs"));
  writeFile(dir.file("docs/vocabulary"), "first file\n");
  writeFile(dir.file("docs/model"), std::string(3 << 20, 'x'));
  writeFile(dir.file("docs/docindex"), "");
  const std::vector<std::string> paths = {"docs/missing", "docs/vocabulary", "docs/model",
                                          "docs/gone", "docs/docindex"};
  const BuildIdentity one = BuildIdentity::measure(dir.path(), paths, false, false);
  ASSERT_EQ(one.files.size(), 3u);
  EXPECT_EQ(one.files[0].path, "docs/vocabulary");
  EXPECT_EQ(one.files[1].size, 3 << 20);
  EXPECT_EQ(one.files[2].size, 0);

  const std::optional<BuildIdentity::Entry> b =
      BuildIdentity::measureFile(dir.path(), "docs/model");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->hash, one.files[1].hash);
  EXPECT_FALSE(BuildIdentity::measureFile(dir.path(), "docs/missing").has_value());
  for (int jobs : {1, 2, 8}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(recordOf(BuildIdentity::measure(dir.path(), paths, false, false, jobs)),
              recordOf(one));
    EXPECT_EQ(recordOf(BuildIdentity::measure(dir.path(), paths, false, false, jobs, {*b})),
              recordOf(one));
  }
  // An entry given is taken as it is, without reading the file again.
  BuildIdentity::Entry stale = *b;
  stale.hash = "0123456789abcdef";
  const BuildIdentity taken = BuildIdentity::measure(dir.path(), paths, false, false, 2, {stale});
  EXPECT_EQ(taken.files[1].hash, "0123456789abcdef");
  EXPECT_NE(taken.id, one.id);
  // The analysis setting is part of the id; the layout is not (one shard
  // holds the text of one index).
  EXPECT_NE(BuildIdentity::measure(dir.path(), paths, true, false).id, one.id);
  EXPECT_EQ(BuildIdentity::measure(dir.path(), paths, false, true).id, one.id);
}

// The id covers the text the binary files are made from, whatever folder
// holds it: files beside it, such as the binary files themselves, do not
// change it, and it is the one idValue() reads back.
TEST(BuildIdentityTest, TheIdIsThatOfTheTextFilesTheBinaryFilesAreMadeFrom) {
  ScratchDir dir;
  makeDir(dir.file("docs"));
  makeDir(dir.file("shard-0000"));
  makeDir(dir.file("shard-0000/docs"));
  writeFile(dir.file("docs/vocabulary"), "a 0 1 0 1 0 0 5 0\n");
  writeFile(dir.file("docs/model"), "1 0 0.5\n");
  writeFile(dir.file("shard-0000/docs/model"), "1 0 0.5\n");
  writeFile(dir.file("docs/postings"), "binary");
  writeFile(dir.file("docs/hashed.dat"), "stopwords");
  const BuildIdentity text =
      BuildIdentity::measure(dir.path(), {"docs/vocabulary", "docs/model"}, false, false);
  const BuildIdentity all = BuildIdentity::measure(
      dir.path(), {"docs/vocabulary", "docs/model", "docs/postings", "docs/hashed.dat"}, false,
      false);
  EXPECT_EQ(all.id, text.id);
  EXPECT_EQ(
      BuildIdentity::measure(dir.path(), {"docs/vocabulary", "shard-0000/docs/model"}, false, false)
          .id,
      text.id);
  EXPECT_NE(BuildIdentity::measure(dir.path(), {"docs/vocabulary"}, false, false).id, text.id);
  EXPECT_EQ(text.id.size(), 16u);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(text.idValue()));
  EXPECT_EQ(hex, text.id);
  EXPECT_NE(text.idValue(), 0u);
  EXPECT_TRUE(BuildIdentity::isContentFile("shard-0012/docs/longpaths"));
  EXPECT_FALSE(BuildIdentity::isContentFile("docs/lexicon"));
}

// A record read from its bytes is the one written; the files a reader checks
// by their size alone are not read (a changed one of the same size passes),
// every other one by its bytes, and the bytes a reader holds are checked
// against the record without opening the file.
TEST(BuildIdentityTest, FilesAreCheckedBySizeOrByTheBytesAReaderHolds) {
  ScratchDir dir;
  makeDir(dir.file("docs"));
  writeFile(dir.file("docs/vocabulary"), "a vocabulary\n");
  writeFile(dir.file("docs/hashed.dat"), "a stopword table");
  const BuildIdentity written =
      BuildIdentity::measure(dir.path(), {"docs/vocabulary", "docs/hashed.dat"}, true, false);
  written.write(dir.file("docs/build"));
  const BuildIdentity read =
      BuildIdentity::parse(dir.path(), dir.file("docs/build"), readFile(dir.file("docs/build")));
  EXPECT_TRUE(read.sameAs(written));
  EXPECT_TRUE(read.splitHyphens);

  // Same size, other bytes.
  writeFile(dir.file("docs/vocabulary"), "a vocabularx\n");
  read.check(dir.path(), {"docs/vocabulary"});
  const std::string start =
      detailProgramName() + ": the index in '" + dir.path() + "' is incomplete or mixed (";
  expectFatal(
      [&] { read.check(dir.path()); }, ConsoleStream::kStderr,
      start + "docs/vocabulary is not the file build " + read.id + " wrote); run tarnix again\n",
      1);
  struct BytesCase {
    const char* path;
    std::string bytes;
    std::string refusal;  // empty: accepted
  };
  const BytesCase kCases[] = {
      {"docs/hashed.dat", "a stopword table", ""},
      {"docs/hashed.dat", "a stopword tablE",
       "docs/hashed.dat is not the file build " + read.id + " wrote"},
      {"docs/hashed.dat", "a stopword",
       "docs/hashed.dat has 10 bytes, build " + read.id + " wrote 16"},
      {"docs/analysis", "not listed", ""},
  };
  for (const BytesCase& c : kCases) {
    SCOPED_TRACE(c.bytes);
    if (c.refusal.empty()) {
      read.checkBytes(dir.path(), c.path, c.bytes);
    } else {
      expectFatal([&] { read.checkBytes(dir.path(), c.path, c.bytes); }, ConsoleStream::kStderr,
                  start + c.refusal + "); run tarnix again\n", 1);
    }
  }
}

}  // namespace

}  // namespace toolchain
