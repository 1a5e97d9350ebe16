/*
 * Pins down DocumentIndex at three levels: the hash values and probe order that decide a
 * document's number, the limits at which insertion, lookup and writing fail, and the byte layout
 * of the docindex file. pathWithHash() makes distinct paths that collide on a chosen slot, so that
 * probe sequences can be checked slot by slot. Where a completely full table or an odd file length
 * is needed, the tests write an image by hand and load it, instead of inserting paths.
 */
#include "index-model/document_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// A path "<prefix>" plus three printable bytes whose hash is `target`: the
// hash of prefix + abc is h(prefix) * 128^3 + a * 128^2 + b * 128 + c modulo
// 30011 for ASCII bytes, so a suffix value congruent to the difference works.
std::string pathWithHash(const std::string& prefix, int target) {
  const int64_t slots = DocumentIndex::kDocumentSlots;
  // Appending three bytes multiplies the prefix's hash by 128^3. The product can reach about 63
  // billion, hence the 64-bit arithmetic.
  int64_t shifted = DocumentIndex::hashPath(prefix) * (int64_t{128} * 128 * 128) % slots;
  // target - shifted can be negative; adding `slots` and reducing again brings it into 0..30010.
  int64_t wanted = ((target - shifted) % slots + slots) % slots;
  // Steps of 30011 keep the hash unchanged, so each v is another candidate suffix. The bound keeps
  // the top byte below 127.
  for (int64_t v = wanted; v < int64_t{127} * 16384; v += slots) {
    // Splits v into three base-128 digits of 7 bits each, the reverse of a * 128^2 + b * 128 + c.
    int a = static_cast<int>(v >> 14), b = static_cast<int>((v >> 7) & 127),
        c = static_cast<int>(v & 127);
    // Takes only suffixes whose three bytes are all visible ASCII (33..126), so failure messages
    // stay readable and no byte is zero or negative.
    if (a >= 33 && a < 127 && b >= 33 && b < 127 && c >= 33 && c < 127) {
      std::string path =
          prefix + static_cast<char>(a) + static_cast<char>(b) + static_cast<char>(c);
      EXPECT_EQ(DocumentIndex::hashPath(path), target) << path;
      return path;
    }
  }
  ADD_FAILURE() << "no suffix found";
  // ADD_FAILURE marks the test as failed but does not stop it, so a value is still returned to the
  // caller.
  return prefix;
}

TEST(DocumentIndexTest, HashPathTakesBytesAsSignedValuesWithinTheTable) {
  struct HashCase {
    std::string path;
    int hash;
  };
  // For three 0x80 bytes the hash goes 29883, 13499, 17117. Correcting a negative remainder after
  // the first byte gives the same result as reducing the whole sum once at the end.
  const HashCase kCases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 12514},
      {"\xff", 30010},          // -1 normalised
      {"a\x80", 12288},         // 97 * 128 - 128
      {"\x80\x80\x80", 17117},  // -128 * (128^2 + 128 + 1) mod 30011, normalised
  };
  for (const HashCase& c : kCases) EXPECT_EQ(DocumentIndex::hashPath(c.path), c.hash) << c.path;
}

TEST(DocumentIndexTest, CollidingPathsFollowTheQuadraticProbeSequence) {
  struct ProbeCase {
    int hash;
    std::vector<int> slots;
  };
  // The steps are 1, 4, 9, 16. From 30010 they lead to 30011, which wraps to 0, and then to 4, 13
  // and 29.
  const ProbeCase kCases[] = {
      {12514, {12514, 12515, 12519, 12528}},
      {30010, {30010, 0, 4, 13, 29}},  // wraps around the end
  };
  for (const ProbeCase& c : kCases) {
    auto index = std::make_unique<DocumentIndex>();
    std::vector<std::string> paths;
    for (size_t i = 0; i < c.slots.size(); ++i) {
      // The number in the prefix makes every path different while all of them hash to the same
      // slot, so each insertion has to probe one slot further.
      paths.push_back(pathWithHash("/doc" + std::to_string(i) + "/", c.hash));
      EXPECT_EQ(index->insertDocument(paths.back()), c.slots[i]) << paths.back();
    }
    for (size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(index->lookupDocument(paths[i]), c.slots[i]);
      EXPECT_EQ(index->slotPath(c.slots[i]), paths[i]);
    }
    // This lookup passes every slot taken above and ends at the next one of the sequence, which is
    // free: 12528 + 16 = 12544 in the first case, 29 + 25 = 54 in the second.
    EXPECT_EQ(index->lookupDocument(pathWithHash("/absent/", c.hash)), -1);
  }
}

TEST(DocumentIndexTest, SamePathTwiceTakesTwoSlotsAndIsFoundAtTheFirst) {
  DocumentIndex index;
  EXPECT_EQ(index.lookupDocument("ab"), -1);
  EXPECT_EQ(index.insertDocument("ab"), 12514);
  EXPECT_EQ(index.insertDocument("ab"), 12515);
  EXPECT_EQ(index.lookupDocument("ab"), 12514);
  // The comparison is case-sensitive; "AB" also hashes elsewhere, to 65 * 128 + 66 = 8386, which
  // is free.
  EXPECT_EQ(index.lookupDocument("AB"), -1);
  EXPECT_EQ(index.slotPath(-1), "");
  EXPECT_EQ(index.slotPath(DocumentIndex::kDocumentSlots), "");
}

TEST(DocumentIndexTest, ProbeLimitEndsInsertionAndLookup) {
  ScratchDir dir;
  std::string image;
  for (int slot = 0; slot < DocumentIndex::kDocumentSlots; ++slot) {
    // One slot of the image: a one-byte path and 100 zeros. Loading 30011 of them takes every
    // slot, wherever the hash of "x" leads.
    image += "x" + std::string(DocumentIndex::kSlotBytes - 1, '\0');
  }
  writeFile(dir.file("full"), image);
  DocumentIndex index;
  index.loadDocumentIndex(dir.file("full"));
  // A full table still answers for a path it holds: the first slot examined matches, and the probe
  // limit plays no part.
  EXPECT_EQ(index.lookupDocument("x"), DocumentIndex::hashPath("x"));
  // "/d/new" equals no slot and finds none free, so both calls run through all 15005 probes before
  // they fail.
  expectFatal([&] { index.insertDocument("/d/new"); }, ConsoleStream::kStderr,
              "Error: Hashing failed in document index insertion ('/d/new')\n", 1);
  expectFatal([&] { index.lookupDocument("/d/new"); }, ConsoleStream::kStderr,
              "Error: Hashing failed in document index lookup ('/d/new')\n", 1);
}

// The builder tells these failures by their kind (to add its advice to
// them), so each must carry it.
TEST(DocumentIndexTest, CapacityFailuresAreOfTheCapacityKind) {
  ScratchDir dir;
  std::string image;
  for (int slot = 0; slot < DocumentIndex::kDocumentSlots; ++slot) {
    image += "x" + std::string(DocumentIndex::kSlotBytes - 1, '\0');
  }
  writeFile(dir.file("full"), image);
  DocumentIndex full;
  full.loadDocumentIndex(dir.file("full"));
  expectFatalKind([&] { full.insertDocument("/d/new"); }, ErrorKind::kDocumentIndexFullOnInsert);
  expectFatalKind([&] { full.lookupDocument("/d/new"); }, ErrorKind::kDocumentIndexFullOnLookup);
  DocumentIndex longNames;
  // 101 bytes in all, one more than a slot can hold beside its zero byte. Inserting it succeeds;
  // only writing fails.
  longNames.insertDocument("/" + std::string(100, 'L'));
  expectFatalKind([&] { longNames.writeDocumentIndex(dir.file("docindex")); },
                  ErrorKind::kDocumentPathTooLong);
  EXPECT_TRUE(isCapacityKind(ErrorKind::kDocumentIndexFullOnInsert));
  EXPECT_TRUE(isCapacityKind(ErrorKind::kDocumentIndexFullOnLookup));
  EXPECT_TRUE(isCapacityKind(ErrorKind::kDocumentPathTooLong));
  // Other failures are of no kind the builder handles.
  expectFatalKind([&] { full.loadDocumentIndex(dir.file("missing")); },
                  ErrorKind::kDocumentIndexUnopened);
  EXPECT_FALSE(isCapacityKind(ErrorKind::kDocumentIndexUnopened));
}

TEST(DocumentIndexTest, LoadTakesSlotsUpToTheirZeroByteOrTheirEnd) {
  ScratchDir dir;
  // A path that fills its slot with no zero byte. Inside this test the name hides nothing of the
  // class, whose constant is still reached as DocumentIndex::kSlotBytes.
  const std::string kSlotBytes(DocumentIndex::kSlotBytes, 'q');
  // 207 bytes: slot 0 ends at its zero, slot 1 has none and must stop at its 101st byte, and slot
  // 2 is cut off by the end of the file.
  std::string image = "p0" + std::string(99, '\0') + kSlotBytes + "abcde";
  writeFile(dir.file("short"), image);
  writeFile(dir.file("long"), std::string(DocumentIndex::kImageBytes, '\0') + "tail");

  DocumentIndex index;
  // Inserted before loading to show that a load replaces the table and does not merge into it.
  index.insertDocument("gone");
  index.loadDocumentIndex(dir.file("short"));
  EXPECT_EQ(index.slotPath(0), "p0");
  EXPECT_EQ(index.slotPath(1), kSlotBytes);
  EXPECT_EQ(index.slotPath(2), "abcde");
  EXPECT_EQ(index.lookupDocument("gone"), -1);
  EXPECT_EQ(index.lookupDocument("p0"), -1);  // stored where its hash does not lead

  // Loaded over the short image, so the zeros must also clear slot 0, and "tail" past the last
  // slot must not show up anywhere.
  index.loadDocumentIndex(dir.file("long"));
  EXPECT_EQ(index.slotPath(0), "");
  EXPECT_EQ(index.slotPath(DocumentIndex::kDocumentSlots - 1), "");
}

TEST(DocumentIndexTest, LoadNeedsOnlyReadPermission) {
  ScratchDir dir;
  DocumentIndex written;
  written.insertDocument("/c/a");
  written.writeDocumentIndex(dir.file("docindex"));
  // Takes write permission away, so for an ordinary user a load that opened the file for update as
  // well would fail here.
  std::filesystem::permissions(dir.file("docindex"), std::filesystem::perms::owner_read);
  DocumentIndex index;
  index.loadDocumentIndex(dir.file("docindex"));
  EXPECT_EQ(index.lookupDocument("/c/a"), DocumentIndex::hashPath("/c/a"));
}

TEST(DocumentIndexTest, ImageRoundTripKeepsEverySlot) {
  // Chosen for the edges of the format: a byte above 127, a path inserted twice, one of exactly
  // 100 bytes, and the empty path, whose slot still counts as free.
  const std::vector<std::string> kPaths = {"/c/one.txt", "/c/caf\xe9.txt", "/c/one.txt",
                                           "/" + std::string(99, 'p'), ""};
  DocumentIndex index;
  std::vector<size_t> slots;
  slots.reserve(kPaths.size());
  for (const std::string& path : kPaths) {
    slots.push_back(static_cast<size_t>(index.insertDocument(path)));
  }
  EXPECT_EQ(index.lookupDocument("/c/caf\xe9.txt"), static_cast<int>(slots[1]));

  ScratchDir dir;
  index.writeDocumentIndex(dir.file("docindex"));
  const std::string image = readFile(dir.file("docindex"));
  ASSERT_EQ(image.size(), 3031111u);
  // The 100-byte path and one zero fill the slot exactly; this is the longest path that comes back
  // whole.
  EXPECT_EQ(image.substr(slots[3] * 101, 101), kPaths[3] + '\0');
  // "/c/one.txt" has 10 bytes, so its zero is the 11th and the other 90 bytes of the slot must be
  // zero as well.
  EXPECT_EQ(image.substr(slots[0] * 101, 11), kPaths[0] + '\0');
  EXPECT_EQ(image.substr(slots[0] * 101 + 11, 90), std::string(90, '\0'));

  DocumentIndex loaded;
  loaded.loadDocumentIndex(dir.file("docindex"));
  for (int slot = 0; slot < DocumentIndex::kDocumentSlots; ++slot) {
    ASSERT_EQ(loaded.slotPath(slot), index.slotPath(slot)) << slot;
  }
  // Equal slots must also give equal lookups: the path inserted twice is found at its first slot
  // in both tables.
  for (const std::string& path : kPaths) {
    EXPECT_EQ(loaded.lookupDocument(path), index.lookupDocument(path));
  }
}

TEST(DocumentIndexTest, PathsLongerThanASlotLiveInMemoryButCannotBeWritten) {
  const std::string kLong = "/" + std::string(100, 'L');
  DocumentIndex index;
  int slot = index.insertDocument(kLong);
  EXPECT_EQ(index.lookupDocument(kLong), slot);
  EXPECT_EQ(index.slotPath(slot), kLong);
  ScratchDir dir;
  expectFatal([&] { index.writeDocumentIndex(dir.file("docindex")); }, ConsoleStream::kStderr,
              "Error: document path longer than 100 bytes ('" + kLong + "')\n", 1);
  // The length check comes before any output, so not even an empty file may be left.
  EXPECT_FALSE(fileExists(dir.file("docindex")));
}

TEST(DocumentIndexTest, FilesThatCannotBeOpenedFail) {
  ScratchDir dir;
  DocumentIndex index;
  for (const std::string& path : {dir.file("missing"), dir.path()}) {
    expectFatal([&] { index.loadDocumentIndex(path); }, ConsoleStream::kStderr,
                "Error: Unable to open document index file.\n", 1);
  }
  // Writing fails on standard output with status -1, whereas loading fails on standard error with
  // status 1.
  expectFatal([&] { index.writeDocumentIndex(dir.path()); }, ConsoleStream::kStdout,
              "Error opening file: " + dir.path() + "\n", -1);
}

}  // namespace

}  // namespace toolchain
