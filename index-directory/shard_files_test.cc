// The files of an index built in shards: the manifest, the long-path file
// and the docindex image with long paths cut; and placement without failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/fatal_error.h"
#include "index-directory/long_path_file.h"
#include "index-directory/shard_manifest.h"
#include "index-model/document_index.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Writes manifests and reads them back, then feeds read one bad text after another. Failures
// arrive as a thrown FatalError, so status, message and detail can each be checked.
TEST(ShardManifestTest, WritesAndReadsItsLinesAndRefusesOthers) {
  ScratchDir dir;
  ShardManifest manifest;
  // Index 0 shows the padding to four digits, 12345 a number that is already longer and stays as
  // it is.
  manifest.shards = {{ShardManifest::folderName(0), 20000}, {ShardManifest::folderName(12345), 7}};
  manifest.write(dir.file("shards"));
  EXPECT_EQ(readFile(dir.file("shards")), "shard-0000 20000\nshard-12345 7\n");
  const ShardManifest read = ShardManifest::read(dir.file("shards"));
  ASSERT_EQ(read.shards.size(), 2u);
  EXPECT_EQ(read.shards[1].folder, "shard-12345");
  EXPECT_EQ(read.shards[1].documents, 7);
  // The slash at the end of "/x/" must not double, and the folder "." adds no level of its own.
  EXPECT_EQ(ShardManifest::docsOf("/x/", read.shards[0]), "/x/shard-0000/docs");
  EXPECT_EQ(ShardManifest::docsOf("/x", {".", 3}), "/x/docs");
  // The folders of a later generation.
  ShardManifest later;
  later.shards = {{ShardManifest::folderName(0, 7), 1}, {ShardManifest::folderName(1, 12), 2}};
  later.write(dir.file("later"));
  EXPECT_EQ(readFile(dir.file("later")), "shard-0000-g7 1\nshard-0001-g12 2\n");
  const ShardManifest laterRead = ShardManifest::read(dir.file("later"));
  ASSERT_EQ(laterRead.shards.size(), 2u);
  EXPECT_EQ(ShardManifest::generationOf(laterRead.shards[1].folder), 12);
  EXPECT_EQ(ShardManifest::generationOf("shard-0000"), 0);
  EXPECT_EQ(ShardManifest::generationOf("."), 0);

  const std::string bad = dir.file("bad");
  const struct {
    const char* text;
    std::string detail;
  } kBad[] = {
      {"shard-0000\n", ""},
      {"a/b 3\n", ""},
      {".. 3\n", ""},
      {"shard-0001 3x\n", ""},
      {" 3\n", ""},
      {"shard-0001 -1\n", ""},
      {"s 3\n", "'s' in '" + bad + "' is not a shard folder tarnix writes"},
      {"shard-01 3\n", "'shard-01' in '" + bad + "' is not a shard folder tarnix writes"},
      {"shard-0001-g0 3\n", "'shard-0001-g0' in '" + bad + "' is not a shard folder tarnix writes"},
      {"shard-0001-g 3\n", "'shard-0001-g' in '" + bad + "' is not a shard folder tarnix writes"},
      {"shard-01-g2 3\n", "'shard-01-g2' in '" + bad + "' is not a shard folder tarnix writes"},
      {"shard-0000 3\nshard-0001 2\nshard-0000 3\n",
       "the shard folder 'shard-0000' is listed twice in '" + bad + "'"},
  };
  // An empty detail marks a line refused for its form, such as "shard-0001 3x" with its stray
  // letter. Lines with a detail have the right form, but a folder name that parse refuses or has
  // already met.
  for (const auto& c : kBad) {
    writeFile(bad, c.text);
    try {
      ShardManifest::read(bad);
      ADD_FAILURE() << c.text;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.status(), 1);
      // The first 32 characters end at the opening quote; what follows is the refused line, which
      // differs from case to case.
      EXPECT_EQ(wordedMessage(error).substr(0, 32), "Error: bad shard manifest line '") << c.text;
      EXPECT_EQ(error.detail(), c.detail) << c.text;
    }
  }
  try {
    ShardManifest::read(dir.file("missing"));
    ADD_FAILURE();
  } catch (const FatalError& error) {
    EXPECT_EQ(wordedMessage(error),
              "Error: Unable to open shard manifest '" + dir.file("missing") + "'\n");
  }
}

// One index holds a path too long for a slot and one that just fits, and both are followed through
// the long-path file and the cut docindex image.
TEST(LongPathFileTest, KeepsThePathsASlotCannotHoldAndTheImageTheirFirstBytes) {
  ScratchDir dir;
  auto index = std::make_unique<DocumentIndex>();
  // 150 + 14 = 164 bytes, over the limit of 100. The newline shows that a record does not end at a
  // line break inside its path.
  const std::string longPath = std::string(150, 'p') + "\n with newline";
  const std::string fits(100, 'q');
  const int longSlot = index->insertDocument(longPath);
  const int fitSlot = index->insertDocument(fits);
  EXPECT_TRUE(writeLongPathFile(*index, dir.file("longpaths")));
  const auto paths = readLongPathFile(dir.file("longpaths"));
  // One entry, not two: the 100-byte path fits its slot and stays out of the file.
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths.at(longSlot), longPath);

  index->writeCutDocumentIndex(dir.file("docindex"));
  auto loaded = std::make_unique<DocumentIndex>();
  loaded->loadDocumentIndex(dir.file("docindex"));
  EXPECT_EQ(loaded->slotPath(longSlot), longPath.substr(0, 100));
  EXPECT_EQ(loaded->slotPath(fitSlot), fits);
  // Cutting has to be asked for: writeDocumentIndex fails on the same index that
  // writeCutDocumentIndex has just written.
  EXPECT_THROW(index->writeDocumentIndex(dir.file("refused")), FatalError);

  auto shortOnly = std::make_unique<DocumentIndex>();
  shortOnly->insertDocument("a");
  // Without a long path no file appears, and reading the absent file gives an empty map in place
  // of a failure.
  EXPECT_FALSE(writeLongPathFile(*shortOnly, dir.file("none")));
  EXPECT_FALSE(fileExists(dir.file("none")));
  EXPECT_TRUE(readLongPathFile(dir.file("none")).empty());
  writeFile(dir.file("bad"), "30011 1 a\n");
  EXPECT_THROW(readLongPathFile(dir.file("bad")), FatalError);
}

TEST(DocumentIndexTest, TryInsertReportsAFullProbeSequenceInsteadOfFailing) {
  auto index = std::make_unique<DocumentIndex>();
  // Collisions crowd the table long before its last slot is taken.
  int placed = 0;
  std::string refused;
  // With one more path than there are slots, the table cannot take them all, so a refusal must
  // come before the loop runs out.
  for (int i = 0; i < DocumentIndex::kDocumentSlots + 1 && refused.empty(); ++i) {
    const std::string path = "f" + std::to_string(i);
    if (index->tryInsertDocument(path) == -1) {
      refused = path;
    } else {
      ++placed;
    }
  }
  ASSERT_FALSE(refused.empty());
  EXPECT_LT(placed, DocumentIndex::kDocumentSlots);
  EXPECT_THROW(index->lookupDocument(refused), FatalError);
  try {
    index->insertDocument(refused);
    ADD_FAILURE();
  } catch (const FatalError& error) {
    EXPECT_EQ(wordedMessage(error),
              "Error: Hashing failed in document index insertion ('" + refused + "')\n");
  }
  // An empty index takes the same path, so the refusal came from the crowded table and not from
  // the path.
  EXPECT_NE(std::make_unique<DocumentIndex>()->tryInsertDocument(refused), -1);
}

}  // namespace

}  // namespace toolchain
