#include "index-store/build_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  writeFile(dir.file("docs/a"), "first file\n");
  writeFile(dir.file("docs/b"), std::string(3 << 20, 'x'));
  writeFile(dir.file("docs/c"), "");
  const std::vector<std::string> paths = {"docs/missing", "docs/a", "docs/b", "docs/gone",
                                          "docs/c"};
  const BuildIdentity one = BuildIdentity::measure(dir.path(), paths, false, false);
  ASSERT_EQ(one.files.size(), 3u);
  EXPECT_EQ(one.files[0].path, "docs/a");
  EXPECT_EQ(one.files[1].size, 3 << 20);
  EXPECT_EQ(one.files[2].size, 0);

  const std::optional<BuildIdentity::Entry> b = BuildIdentity::measureFile(dir.path(), "docs/b");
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
  // The settings are part of the id.
  EXPECT_NE(BuildIdentity::measure(dir.path(), paths, true, false).id, one.id);
  EXPECT_NE(BuildIdentity::measure(dir.path(), paths, false, true).id, one.id);
}

}  // namespace

}  // namespace toolchain
