/*
 * Checks EarlyImageFile against a real scratch directory: a finished file equals the stamped
 * image, an abandoned one leaves the old file alone, and a failed one throws the expected
 * FatalError. Each test also lists the folder, because a leftover temporary would show up there as
 * a second name.
 */
#include "index-build/early_image_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/error_kind.h"
#include "base/fatal_error.h"
#include "platform/directory_listing.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

constexpr size_t kHead = EarlyImageFile::kHeadBytes;

// Bytes that differ along the image, so that a misplaced block shows.
std::string patterned(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 7;
  for (char& c : bytes) {
    // The unsigned arithmetic wraps modulo 2^32, so the sequence is the same in every run. The top
    // byte is taken because the low bits of such a generator repeat after short periods.
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  listDirectory(folder, names);
  return names;
}

TEST(EarlyImageFileTest, FinishedFileHoldsTheStampedImage) {
  // Images within the head, at its end and past it; the stamp changes the
  // first bytes and the last byte of the head, as a header stamp may.
  const size_t kSizes[] = {0, 1, 100, kHead - 1, kHead, kHead + 1, 3 * kHead + 17};
  for (size_t size : kSizes) {
    ScratchDir dir;
    const std::string path = dir.file("postings");
    std::string image = patterned(size);
    EarlyImageFile file(path, image);
    for (size_t at : {size_t{0}, size_t{9}, kHead - 1}) {
      // Stamps the image while the thread may still be reading it, which is allowed because the
      // three offsets lie within the head. The size test skips offsets a small image lacks: size 1
      // changes only byte 0, size 100 changes bytes 0 and 9.
      if (at < size) image[at] = static_cast<char>(~image[at]);
    }
    file.finish(image);
    EXPECT_EQ(readFile(path), image) << size << " bytes";
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"postings"}) << size << " bytes";
  }
}

TEST(EarlyImageFileTest, UnfinishedFileLeavesNoTrace) {
  ScratchDir dir;
  writeFile(dir.file("lexicon"), "old");
  {
    const std::string image = patterned(2 * kHead + 5);
    // Declared after image, so it is destroyed first and its thread is joined while the bytes
    // still exist.
    EarlyImageFile file(dir.file("lexicon"), image);
  }
  EXPECT_EQ(readFile(dir.file("lexicon")), "old");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"lexicon"});
}

TEST(EarlyImageFileTest, FailureIsReportedAsAPlainWriteAndLeavesThePathAsItWas) {
  ScratchDir dir;
  writeFile(dir.file("postings"), "old");
  struct Case {
    const char* name;
    std::string path;
    size_t stampedSize;  // the size finish() is given
  };
  const std::string image = patterned(kHead + 10);
  const Case kCases[] = {
      {"missing folder", dir.file("missing/postings"), image.size()},
      {"stamped image of another size", dir.file("postings"), image.size() - 1},
  };
  for (const Case& c : kCases) {
    EarlyImageFile file(c.path, image);
    try {
      // Both failures surface here and not in the constructor. With the missing folder the
      // temporary could not be opened; with the stamp one byte short, the size comparison fails
      // after the rest was written.
      file.finish(image.substr(0, c.stampedSize));
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kOutputFileNotCreated) << c.name;
      EXPECT_EQ(error.errorStatus().path, c.path) << c.name;
      EXPECT_NE(error.errorStatus().errorNumber, 0) << c.name;
      EXPECT_EQ(error.detail().rfind("cannot write '" + c.path + "': ", 0), 0u)
          << c.name << ": " << error.detail();
    }
  }
  EXPECT_EQ(readFile(dir.file("postings")), "old");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"postings"});
}

}  // namespace

}  // namespace toolchain
