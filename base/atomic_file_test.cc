/*
 * Checks the replacement of a file through a temporary: the target keeps its old bytes until
 * commit, and a file dropped without one leaves nothing behind. The tests work in a ScratchDir of
 * their own and judge mostly from outside, by reading the target back, listing the directory or
 * asking stat. The last ones use writeFileAtomically, which does it all in one call.
 */
#include "base/atomic_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "test-support/test_support.h"

namespace toolchain {

namespace {

// The names in `directory`, without "." and "..".
std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  // An unreadable directory gives an empty list, which fails the comparisons below, as each
  // expects at least one name.
  if (listing == nullptr) return names;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

TEST(AtomicFileTest, TargetChangesOnlyAtCommit) {
  ScratchDir dir;
  const std::string target = dir.file("out");
  writeFile(target, "old");
  {
    AtomicFile file = AtomicFile::create(target);
    ASSERT_TRUE(file.isOpen());
    ASSERT_TRUE(file.write("new content"));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(dir.path()).size(), 2u);  // the target and the temporary
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(readFile(target), "new content");
  // The temporary is gone after the commit. With a single name the order of readdir, which is
  // unspecified, does not matter.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out"});
}

TEST(AtomicFileTest, UncommittedFileLeavesTargetAsItWas) {
  ScratchDir dir;
  const std::string kept = dir.file("kept");
  writeFile(kept, "old");
  {
    AtomicFile file = AtomicFile::create(kept);
    // No commit follows, so the end of the scope has to drop the temporary.
    file.write("half");
  }
  {
    AtomicFile file = AtomicFile::create(dir.file("absent"));
    file.write("half");
    file.discard();
    EXPECT_FALSE(file.commit());
  }
  EXPECT_EQ(readFile(kept), "old");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"kept"});
}

TEST(AtomicFileTest, MovedFileCommitsOnce) {
  ScratchDir dir;
  AtomicFile moved;
  {
    AtomicFile file = AtomicFile::create(dir.file("out"));
    file.write("bytes");
    // The moved-from file is destroyed at the end of this block and must leave the temporary
    // alone, or the commit below would fail.
    moved = std::move(file);
  }
  ASSERT_TRUE(moved.commit());
  EXPECT_EQ(readFile(dir.file("out")), "bytes");
}

TEST(AtomicFileTest, TargetsThatCannotBeWritten) {
  ScratchDir dir;
  makeDir(dir.file("folder"));
  struct Case {
    std::string path;
    int errorCode;
  };
  // An existing folder as target gives EISDIR, a missing parent folder ENOENT. Later calls on the
  // unopened file must return false, and the one-call form must report the same code.
  for (const Case& c :
       std::vector<Case>{{dir.file("folder"), EISDIR}, {dir.file("missing/out"), ENOENT}}) {
    SCOPED_TRACE(c.path);
    AtomicFile file = AtomicFile::create(c.path);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.errorCode(), c.errorCode);
    EXPECT_FALSE(file.write("x"));
    EXPECT_FALSE(file.commit());
    int code = 0;
    EXPECT_FALSE(writeFileAtomically(c.path, "x", &code));
    EXPECT_EQ(code, c.errorCode);
  }
}

TEST(AtomicFileTest, ReplacementKeepsPermissionBits) {
  ScratchDir dir;
  const std::string target = dir.file("out");
  writeFile(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(writeFileAtomically(target, "new"));
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  // The mask drops the file type bits: a regular file's 0100640 compares as 0640.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(target), "new");
}

TEST(AtomicFileTest, LinksAreFollowedAndDevicesWrittenInPlace) {
  ScratchDir dir;
  const std::string file = dir.file("file");
  const std::string link = dir.file("link");
  writeFile(file, "old");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  ASSERT_TRUE(writeFileAtomically(link, "new"));
  struct stat info;
  // lstat examines the link itself; stat would follow it and could not tell a kept link from a
  // replaced one.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(readFile(file), "new");

  // Renaming over a device would replace the device.
  ASSERT_TRUE(writeFileAtomically("/dev/null", "discarded"));
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  // Writes to /dev/full fail with ENOSPC, and that failure has to reach the caller.
  EXPECT_FALSE(writeFileAtomically("/dev/full", std::string(1 << 16, 'x')));
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace

}  // namespace toolchain
