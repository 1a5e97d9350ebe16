/*
 * Tests FolderLock on real lock files: who excludes whom, when the lock file comes and goes, and
 * what a look reports. Both sides of a conflict live in this one process, which works because
 * flock ties a lock to the open file and each taker opens the lock file anew. The process id
 * expected of a live holder is therefore the test's own. Scopes and temporaries decide when a lock
 * is let go, so their ends are part of the checks.
 */
#include "platform/folder_lock.h"

#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

using Mode = FolderLock::Mode;

// One pairing: `first` is held while `second` is tried.
struct LockCase {
  const char* name;
  Mode first;
  Mode second;
  bool secondRefused;
};

TEST(FolderLockTest, ExclusiveHoldersExcludeEveryOtherHolder) {
  const LockCase kCases[] = {
      {"exclusive then exclusive", Mode::kExclusive, Mode::kExclusive, true},
      {"exclusive then shared", Mode::kExclusive, Mode::kShared, true},
      {"shared then exclusive", Mode::kShared, Mode::kExclusive, true},
      {"shared then shared", Mode::kShared, Mode::kShared, false},
  };
  for (const LockCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const FolderLock first = FolderLock::acquire("tarnix", dir.path(), c.first);
    ASSERT_TRUE(first.held());
    if (c.secondRefused) {
      expectFatal([&] { FolderLock::acquire("tarnix", dir.path(), c.second); },
                  ConsoleStream::kStderr,
                  "tarnix: another tarnix run is using the working folder '" + dir.path() +
                      "' (pid " + std::to_string(::getpid()) + ")\n",
                  1);
    } else {
      EXPECT_TRUE(FolderLock::acquire("tarnix", dir.path(), c.second).held());
    }
    // Each program has its own lock.
    EXPECT_TRUE(FolderLock::acquire("marlet", dir.path(), Mode::kExclusive).held());
  }
}

TEST(FolderLockTest, TheLastHolderRemovesTheLockFileAndTheNextRunGetsIt) {
  ScratchDir dir;
  const std::string lockFile = dir.file("tarnix.lock");
  {
    // The optional lets reset() drop this holder before its scope ends.
    std::optional<FolderLock> first(FolderLock::acquire("tarnix", dir.path(), Mode::kShared));
    {
      // When `second` goes, its attempt at an exclusive lock fails against `first`, so it leaves
      // the file in place.
      const FolderLock second = FolderLock::acquire("tarnix", dir.path(), Mode::kShared);
      EXPECT_TRUE(pathExists(lockFile));
    }
    // One shared holder is left: the file stays and still excludes.
    EXPECT_TRUE(pathExists(lockFile));
    EXPECT_THROW(FolderLock::acquire("tarnix", dir.path(), Mode::kExclusive), FatalError);
    first.reset();
    EXPECT_FALSE(pathExists(lockFile));
  }
  // A lock file left by a run killed outright holds nothing.
  writeFile(lockFile, "999999999\n");
  // No flock is held on the leftover file, so its text does not matter. The temporary lock ends
  // with this statement, which removes the file before the next check.
  EXPECT_TRUE(FolderLock::acquire("tarnix", dir.path(), Mode::kExclusive).held());
  EXPECT_FALSE(pathExists(lockFile));
}

TEST(FolderLockTest, ALookAtTheLockNamesOnlyAnExclusiveHolderAndMakesNoFile) {
  ScratchDir dir;
  const std::string lockFile = dir.file("writer.lock");
  EXPECT_EQ(FolderLock::exclusiveHolder(lockFile), std::nullopt);
  EXPECT_FALSE(pathExists(lockFile));
  const std::string pid = std::to_string(::getpid());
  {
    const FolderLock shared = FolderLock::tryAcquire(lockFile, Mode::kShared);
    ASSERT_TRUE(shared.held());
    // A look asks for a shared lock, which a shared holder does not refuse, so it finds no one to
    // name.
    EXPECT_EQ(FolderLock::exclusiveHolder(lockFile), std::nullopt);
    const FolderLock refused = FolderLock::tryAcquire(lockFile, Mode::kExclusive);
    EXPECT_FALSE(refused.held());
    EXPECT_TRUE(refused.busy());
    EXPECT_EQ(refused.holder(), pid);
  }
  {
    const FolderLock exclusive = FolderLock::tryAcquire(lockFile, Mode::kExclusive);
    ASSERT_TRUE(exclusive.held());
    // The holder wrote its id with a newline; reading stops at the first byte that is not a digit,
    // so the bare id comes back.
    EXPECT_EQ(FolderLock::exclusiveHolder(lockFile), pid);
    // The look held nothing back.
    EXPECT_TRUE(FolderLock::tryAcquire(lockFile, Mode::kShared).busy());
  }
  EXPECT_FALSE(pathExists(lockFile));
  // Opening the lock file creates no missing parent folder, so this fails without meeting a
  // holder: neither held nor busy.
  const FolderLock nowhere =
      FolderLock::tryAcquire("/nonexistent-folder/writer.lock", Mode::kShared);
  EXPECT_FALSE(nowhere.held());
  EXPECT_FALSE(nowhere.busy());
}

// acquire throws only for a busy lock, so a missing folder gives an empty lock instead of a
// FatalError.
TEST(FolderLockTest, AFolderWithoutRoomForTheLockFileHoldsNothing) {
  EXPECT_FALSE(FolderLock::acquire("tarnix", "/nonexistent-folder", Mode::kExclusive).held());
}

}  // namespace

}  // namespace toolchain
