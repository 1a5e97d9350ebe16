/*
 * Runs the walker over trees built in scratch directories and compares the file paths, in order,
 * and the standard output text for skipped entries. Every test but the live-line one goes through
 * walk(), which plays the caller: it takes steps until next() returns false and passes each
 * non-file step to reportSkipped. The detail lines on standard error are not compared.
 */
#include "platform/collection_walker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/progress_meter.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

struct WalkResult {
  std::vector<std::string> paths;
  std::string printed;
};

WalkResult walk(const std::string& directory) {
  WalkResult result;
  StdoutCapture capture;
  CollectionWalker walker(directory);
  CollectionWalker::Step step;
  // One Step serves the whole walk because next() sets all three of its fields whenever it returns
  // true.
  while (walker.next(step)) {
    if (step.isFile) {
      result.paths.push_back(step.path);
    } else {
      reportSkipped(step.path, step.invalidHandleCode);
    }
  }
  result.printed = capture.finish();
  return result;
}

TEST(CollectionWalkerTest, VisitsFilesDepthFirstInByteOrder) {
  ScratchDir dir;
  writeFile(dir.file("b"), "x");
  writeFile(dir.file("a/z"), "x");
  writeFile(dir.file("a/c/d"), "x");
  writeFile(dir.file("B"), "x");
  makeDir(dir.file("empty"));
  // "B" is byte 0x42 and "a" is 0x61, so the capital comes first. "a" is walked to its end before
  // "b", and inside it "c" precedes "z". The empty folder gives no step.
  std::vector<std::string> expected = {dir.file("B"), dir.file("a/c/d"), dir.file("a/z"),
                                       dir.file("b")};
  WalkResult plain = walk(dir.path());
  EXPECT_EQ(plain.paths, expected);
  EXPECT_EQ(plain.printed, "");
  // A trailing separator gives the same paths, and a second walk the same order.
  EXPECT_EQ(walk(dir.path() + "/").paths, expected);
}

TEST(CollectionWalkerTest, ReportsWhatItCannotWalk) {
  ScratchDir dir;
  writeFile(dir.file("file"), "x");
  WalkResult missing = walk(dir.file("missing"));
  EXPECT_TRUE(missing.paths.empty());
  EXPECT_EQ(missing.printed, "Invalid File Handle. GetLastError reports 2\n");
  // The root's code comes from the attempt to list it: ENOENT (2) for a missing name, ENOTDIR (20)
  // for a path that runs through a regular file.
  WalkResult notDirectory = walk(dir.file("file") + "/below");
  EXPECT_TRUE(notDirectory.paths.empty());
  EXPECT_EQ(notDirectory.printed, "Invalid File Handle. GetLastError reports 20\n");
}

// A root that is a readable file is a walk of that one file, named as given.
TEST(CollectionWalkerTest, AFileRootIsOneFile) {
  ScratchDir dir;
  writeFile(dir.file("collection.jsonl.gz"), "x");
  // The doubled separator shows that a file root is returned untouched, not rebuilt from a prefix
  // and a name.
  for (const std::string& root :
       {dir.file("collection.jsonl.gz"), dir.path() + "//collection.jsonl.gz"}) {
    WalkResult one = walk(root);
    EXPECT_EQ(one.paths, std::vector<std::string>{root});
    EXPECT_EQ(one.printed, "");
  }
}

TEST(CollectionWalkerTest, ReportErasesTheLiveLineFirst) {
  ScratchDir dir;
  std::FILE* stream = std::fopen(dir.file("tty").c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  {
    // The inner scope ends the meter before the stream it was given is closed.
    ProgressMeter meter(stream, 80);
    meter.startPass("pass", "documents", 0, 0);
    // Measured before the report, so that substr(drawn) below holds just the bytes the report
    // added: a carriage return and the escape that clears to the end of the line.
    const size_t drawn = readFile(dir.file("tty")).size();
    StdoutCapture capture;
    reportSkipped(dir.file("gone"), 2, &meter);
    EXPECT_EQ(capture.finish(), "Invalid File Handle. GetLastError reports 2\n");
    EXPECT_EQ(readFile(dir.file("tty")).substr(drawn), "\r\x1b[K");
  }
  std::fclose(stream);
}

TEST(CollectionWalkerTest, SkipsSpecialEntriesWithoutOpeningThem) {
  ScratchDir dir;
  writeFile(dir.file("a-file"), "x");
  // A blocking read-only open of a FIFO with no writer would hang; classifyEntry stops after its
  // stat and gives ENOTDIR.
  ASSERT_EQ(mkfifo(dir.file("b-fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("nowhere", dir.file("c-dangling").c_str()), 0);
  // Both "." here and ".." in e-sub resolve to the root, whose device and inode match the bottom
  // frame of the stack, so neither link is entered.
  ASSERT_EQ(symlink(".", dir.file("d-loop").c_str()), 0);
  writeFile(dir.file("e-sub/f"), "x");
  ASSERT_EQ(symlink("..", dir.file("e-sub/up").c_str()), 0);
  WalkResult result = walk(dir.path());
  EXPECT_EQ(result.paths, (std::vector<std::string>{dir.file("a-file"), dir.file("e-sub/f")}));
  // The FIFO (20) and the dangling link (2) each get a line; loops get none.
  EXPECT_EQ(result.printed,
            "Invalid File Handle. GetLastError reports 20\n"
            "Invalid File Handle. GetLastError reports 2\n");
}

TEST(CollectionWalkerTest, UnreadableFileIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchDir dir;
  writeFile(dir.file("secret"), "x");
  // stat still succeeds with mode 0, as it needs no permission on the file itself; the open then
  // fails and classifyEntry gives EACCES (13).
  chmod(dir.file("secret").c_str(), 0);
  WalkResult result = walk(dir.path());
  EXPECT_TRUE(result.paths.empty());
  EXPECT_EQ(result.printed, "Invalid File Handle. GetLastError reports 13\n");
}

TEST(CollectionWalkerTest, DeepTreeWalksWithoutRecursion) {
  ScratchDir dir;
  std::string path = dir.path();
  // Each level adds two bytes, 2000 in all, so this case is about depth: 1001 frames, the root's
  // included, are on the stack when the leaf is reached.
  for (int depth = 0; depth < 1000; ++depth) path += "/d";
  makeDir(path);
  writeFile(path + "/leaf", "x");
  WalkResult result = walk(dir.path());
  EXPECT_EQ(result.paths, std::vector<std::string>{path + "/leaf"});
}

// Makes the folders `names` one inside the other below `root`, each relative
// to the one before (the whole path may pass PATH_MAX), and writes `content`
// to the file `leaf` in the deepest; returns the deepest folder's full path.
std::string makeDeepTree(const std::string& root, const std::vector<std::string>& names,
                         const std::string& leaf, const std::string& content) {
  int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string path = root;
  for (const std::string& name : names) {
    // EXPECT is used because a failing ASSERT returns without a value, which a function returning
    // a string does not allow.
    EXPECT_EQ(mkdirat(folder, name.c_str(), 0700), 0);
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The parent is closed once its child has been opened relative to it, so the loop holds at
    // most two descriptors however deep the tree gets.
    close(folder);
    folder = next;
    path += "/" + name;
  }
  const int file = openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_EQ(write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(file);
  close(folder);
  return path;
}

TEST(CollectionWalkerTest, PathsLongerThanTheSystemLimitAreWalkedAndRead) {
  ScratchDir dir;
  // 30 folders of 200 bytes: a path of over 6000 bytes.
  std::vector<std::string> folders;
  folders.reserve(30);
  // i % 10 keeps the suffix to one digit, so each name is 199 + 1 = 200 bytes. Names repeat after
  // ten folders, which is harmless because they are nested, not siblings.
  for (int i = 0; i < 30; ++i) folders.push_back(std::string(199, 'n') + std::to_string(i % 10));
  const std::string deepest = makeDeepTree(dir.path(), folders, "leaf", "deep words\n");
  // With a shorter path the test would pass without ever reaching the fallback for ENAMETOOLONG.
  ASSERT_GT(deepest.size(), static_cast<size_t>(PATH_MAX));
  WalkResult result = walk(dir.path());
  EXPECT_EQ(result.paths, std::vector<std::string>{deepest + "/leaf"});
  EXPECT_EQ(result.printed, "");
  File file = File::openForReading(deepest + "/leaf");
  ASSERT_TRUE(file.isOpen());
  // The text is 11 bytes and the zero-filled buffer has 32, so it stays terminated for the string
  // comparison.
  char text[32] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, file.get()), 11u);
  EXPECT_STREQ(text, "deep words\n");
  // The tree is too deep for the scratch folder's own clean-up.
  EXPECT_EQ(std::system(("rm -rf '" + dir.path() + "/" + folders.front() + "'").c_str()), 0);
}

}  // namespace

}  // namespace toolchain
