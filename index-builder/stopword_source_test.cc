/*
 * Rewrites and deletes a real stopword file between calls and watches the version number to tell a
 * reload from a reuse. The fixture changes the working directory because the source opens a
 * relative path. The removable token types are checked separately, without a file.
 */
#include "index-builder/stopword_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "index-store/fatal_capture.h"
#include "test-support/test_support.h"

namespace {

// Runs the test in a scratch working directory, where "./hashed.dat" lives.
class StopwordSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    saved_ = buffer;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  // Runs before dir_ is destroyed, so the process has left the scratch directory by then.
  void TearDown() override { ASSERT_EQ(chdir(saved_.c_str()), 0); }

  ScratchDir dir_;
  std::string saved_;
};

TEST_F(StopwordSourceTest, LoadsAgainOnlyWhenTheFileChanged) {
  writeFile("hashed.dat", "321 the\n");
  StopwordSource source;
  EXPECT_TRUE(source.tableForFile().contains("the"));
  EXPECT_EQ(source.version(), 1u);
  source.tableForFile();
  EXPECT_EQ(source.version(), 1u);
  // The size goes from 8 to 15 bytes, so the identity differs even if both writes get the same
  // modification time.
  writeFile("hashed.dat", "213 of\n307 and\n");
  const StopwordTable& changed = source.tableForFile();
  EXPECT_EQ(source.version(), 2u);
  EXPECT_FALSE(changed.contains("the"));
  EXPECT_TRUE(changed.contains("and"));
  // Without a file there is no identity to compare, so the call loads again and fails instead of
  // returning the table it holds.
  std::remove("hashed.dat");
  expectFatal([&] { source.tableForFile(); }, ConsoleStream::kStdout,
              "error open file:./hashed.dat\n", 1);
}

TEST_F(StopwordSourceTest, RemovableTypesAreTheWordTypes) {
  struct TypeCase {
    int32_t type;
    bool removable;
  };
  static const TypeCase kCases[] = {
      {kWordToken, true},          {kReservedWordToken, true},    {kApostropheWordToken, true},
      {kCompoundToken, false},     {kDocumentPhraseToken, false}, {kQueryPhraseToken, false},
      {kStopwordEntryToken, false}};
  for (const TypeCase& c : kCases) EXPECT_EQ(StopwordSource::isRemovableType(c.type), c.removable);
}

}  // namespace
