/*
 * Runs StagedDocsFolder against scratch directories that already hold an old docs folder, with and
 * without a commit, and checks by directory listing and file content which index survives.
 */
#include "index-build/staged_docs_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/directory_listing.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// The listing's status is dropped and its order kept, so the comparisons below depend on the order
// listDirectory gives.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  listDirectory(folder, names);
  return names;
}

// A commit replaces DIR/docs and, once its removal is joined (by the
// taker or by the destructor), leaves nothing of the old folder or of the
// staging folder.
TEST(StagedDocsFolderTest, CommitLeavesOnlyTheNewDocsOnceTheRemovalIsJoined) {
  for (const bool taken : {false, true}) {
    ScratchDir dir;
    writeFile(dir.file("docs/vocabulary"), "old vocabulary");
    // The new build stages neither postings nor model, so either name showing up later would mean
    // the folders were merged, not swapped.
    writeFile(dir.file("docs/postings"), std::string(300000, 'p'));
    writeFile(dir.file("docs/model"), "old model");
    {
      StagedDocsFolder staged(dir.path());
      writeFile(staged.stagingRoot() + "/docs/vocabulary", "new vocabulary");
      staged.commit(false);
      if (taken) {
        std::jthread removal = staged.takeRemoval();
        EXPECT_TRUE(removal.joinable());
        removal.join();
        // Checked while `staged` is still alive: the removal thread alone must have cleared the
        // staging folder.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"docs"}) << "taken";
      }
    }
    // When not taken, leaving the scope joined the thread through the jthread member.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"docs"}) << taken;
    // commit() itself adds "build".
    EXPECT_EQ(namesIn(dir.file("docs")), (std::vector<std::string>{"build", "vocabulary"}))
        << taken;
    EXPECT_EQ(readFile(dir.file("docs/vocabulary")), "new vocabulary") << taken;
  }
}

TEST(StagedDocsFolderTest, NoRemovalBeforeACommit) {
  ScratchDir dir;
  writeFile(dir.file("docs/vocabulary"), "old vocabulary");
  {
    StagedDocsFolder staged(dir.path());
    writeFile(staged.stagingRoot() + "/docs/vocabulary", "new vocabulary");
    EXPECT_FALSE(staged.takeRemoval().joinable());
  }
  // With no commit, the destructor deletes the staged files itself.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"docs"});
  EXPECT_EQ(readFile(dir.file("docs/vocabulary")), "old vocabulary");
}

}  // namespace

}  // namespace toolchain
