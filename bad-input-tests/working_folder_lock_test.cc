// Two runs in one working folder: while a run of a program holds the folder,
// a second run of that program is refused at once (status 1, one line naming
// the holder) and touches nothing there; the steps of a shard plan that are
// meant to run side by side share the folder. Two runs that write one index
// from different working folders: the index folder is one tarnix run's, its
// query vectors one marlet run's, and marlet does not read the working
// folder's hashed.dat while a tarnix run owns it. The first run is played by
// this test, which holds the lock as a run does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

struct TwoRunsCase {
  const char* name;
  const char* holder;  // the program whose lock the first run holds
  FolderLock::Mode holderMode;
  const char* program;  // the second run
  std::vector<std::string> arguments;
  bool refused;
};

const std::vector<std::string> kTarnix = {"--trace", "../trace",         "../docs",
                                          "none",    "../stopwords.txt", "../weights.txt"};

std::vector<std::string> shardStep(const std::string& step, const std::string& number) {
  return {"--shard-step",  step, number,    "--trace", "../trace",
          "--shard-size",  "2",  "../docs", "none",    "../stopwords.txt",
          "../weights.txt"};
}

// The collection, the queries and the standard index in `sandbox`, and the
// cut of a plan when the run of `arguments` is one of its later steps.
void prepare(PipelineSandbox& sandbox, const std::vector<std::string>& arguments) {
  sandbox.writeStandardCollection();
  sandbox.writeStandardQueries();
  sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
  if (arguments.front() == "--shard-step") {
    ASSERT_EQ(sandbox.run("tarnix", shardStep("cut", "2")).status, 0);
  }
}

TEST(WorkingFolderLockTest, ASecondRunInOneFolderIsRefusedAndTouchesNothing) {
  using Mode = FolderLock::Mode;
  const std::vector<std::string> kMarlet = {"--rank",           "3", "../queries", "../trace",
                                            "../thesaurus.txt", "1", "1"};
  const TwoRunsCase kCases[] = {
      {"tarnix beside a tarnix run", "tarnix", Mode::kExclusive, "tarnix", kTarnix, true},
      {"tarnix beside a shard step", "tarnix", Mode::kShared, "tarnix", kTarnix, true},
      {"the finish step beside a rows step", "tarnix", Mode::kShared, "tarnix",
       shardStep("finish", "2"), true},
      {"marlet beside a marlet run", "marlet", Mode::kExclusive, "marlet", kMarlet, true},
      {"tarnix beside a marlet run", "marlet", Mode::kExclusive, "tarnix", kTarnix, false},
      {"two count steps side by side", "tarnix", Mode::kShared, "tarnix", shardStep("count", "0"),
       false},
  };
  for (const TwoRunsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(prepare(sandbox, c.arguments));
    // The user's own stopword table, which no run may lose.
    sandbox.write("work/hashed.dat", "mine\n");
    const std::string work = std::filesystem::canonical(sandbox.path("work")).string();
    const FolderLock first = FolderLock::acquire(c.holder, work, c.holderMode);
    ASSERT_TRUE(first.held());
    const RunResult run = sandbox.run(c.program, c.arguments);
    if (c.refused) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string(c.program) + ": another " + c.program +
                             " run is using the working folder '" + work + "' (pid " +
                             std::to_string(::getpid()) + ")\n");
      EXPECT_FALSE(fileExists(sandbox.path("weights.txt")));
      EXPECT_FALSE(fileExists(sandbox.path("tovrin/trel-results.txt")));
    } else {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
    }
    EXPECT_EQ(sandbox.read("work/hashed.dat"), "mine\n");
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.path("work"))) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "hashed.dat" || name == std::string(c.holder) + ".lock") << name;
    }
  }
}

// Every file below `root` (but `except`) with its content.
std::map<std::string, std::string> treeOf(const std::string& root, const std::string& except) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().string() == except) continue;
    tree[entry.path().string()] = entry.is_regular_file() ? readFile(entry.path().string()) : "/";
  }
  return tree;
}

// What a second run meets: who holds which lock.
enum class Refusal { kNone, kIndexFolder, kQueryVectors, kTarnixTable };

struct HolderCase {
  const char* name;
  const char* lockFile;  // below the sandbox root
  FolderLock::Mode holderMode;
  bool held;  // false: the file is left by a run killed outright
  const char* program;
  std::vector<std::string> arguments;
  Refusal refusal;
};

TEST(IndexFolderLockTest, OneWriterPerIndexFolderAndNoReaderOfATarnixTable) {
  using Mode = FolderLock::Mode;
  const std::vector<std::string> kMarlet = {"--rank",           "3", "../queries", "../trace",
                                            "../thesaurus.txt", "1", "1"};
  const std::vector<std::string> kShards = {
      "--trace", "../trace", "--shard-size",     "2",
      "../docs", "none",     "../stopwords.txt", "../weights.txt"};
  const char* kIndex = "trace/writer.lock";
  const char* kVectors = "trace/queryvectors/writer.lock";
  const char* kWorkingFolder = "work/tarnix.lock";
  const HolderCase kCases[] = {
      {"a build beside a writer of the index", kIndex, Mode::kExclusive, true, "tarnix", kTarnix,
       Refusal::kIndexFolder},
      {"a shard build beside a writer", kIndex, Mode::kExclusive, true, "tarnix", kShards,
       Refusal::kIndexFolder},
      {"--postings-only beside a writer",
       kIndex,
       Mode::kExclusive,
       true,
       "tarnix",
       {"--postings-only", "../trace"},
       Refusal::kIndexFolder},
      {"the cut step beside a writer", kIndex, Mode::kExclusive, true, "tarnix",
       shardStep("cut", "2"), Refusal::kIndexFolder},
      {"a build beside a rows step", kIndex, Mode::kShared, true, "tarnix", kTarnix,
       Refusal::kIndexFolder},
      {"the finish step beside a rows step", kIndex, Mode::kShared, true, "tarnix",
       shardStep("finish", "2"), Refusal::kIndexFolder},
      {"a count step beside a rows step", kIndex, Mode::kShared, true, "tarnix",
       shardStep("count", "0"), Refusal::kNone},
      {"a build where a killed writer left its lock", kIndex, Mode::kExclusive, false, "tarnix",
       kTarnix, Refusal::kNone},
      {"marlet beside a writer of the index", kIndex, Mode::kExclusive, true, "marlet", kMarlet,
       Refusal::kNone},
      {"tarnix beside a marlet writing the query vectors", kVectors, Mode::kExclusive, true,
       "tarnix", kTarnix, Refusal::kNone},
      {"marlet beside a marlet of another folder", kVectors, Mode::kExclusive, true, "marlet",
       kMarlet, Refusal::kQueryVectors},
      {"marlet beside a tarnix run in its folder", kWorkingFolder, Mode::kExclusive, true, "marlet",
       kMarlet, Refusal::kTarnixTable},
      {"marlet beside a count step in its folder", kWorkingFolder, Mode::kShared, true, "marlet",
       kMarlet, Refusal::kNone},
  };
  for (const HolderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(prepare(sandbox, c.arguments));
    const std::string trace = std::filesystem::canonical(sandbox.path("trace")).string();
    const std::string work = std::filesystem::canonical(sandbox.path("work")).string();
    const std::string lockFile = sandbox.path(c.lockFile);
    std::optional<FolderLock> first;
    if (c.held) {
      first.emplace(FolderLock::tryAcquire(lockFile, c.holderMode));
      ASSERT_TRUE(first->held());
    } else {
      sandbox.write(c.lockFile, "999999999\n");
    }
    const std::map<std::string, std::string> before = treeOf(sandbox.path("trace"), lockFile);
    const RunResult run = sandbox.run(c.program, c.arguments);
    const std::string pid = std::to_string(::getpid());
    std::string refusal;
    switch (c.refusal) {
      case Refusal::kNone:
        break;
      case Refusal::kIndexFolder:
        refusal = "tarnix: another tarnix run is writing the index folder '";
        refusal += trace;
        refusal += "' (pid " + pid + ")\n";
        break;
      case Refusal::kQueryVectors:
        refusal = "marlet: another marlet run is writing the query vectors of the index '";
        refusal += trace;
        refusal += "' (pid " + pid + ")\n";
        break;
      case Refusal::kTarnixTable:
        refusal = "marlet: a tarnix run is using the working folder '";
        refusal += work;
        refusal +=
            "' (pid " + pid + "), and the hashed.dat there is that run's own until it ends\n";
        break;
    }
    if (c.refusal != Refusal::kNone) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, refusal);
      EXPECT_EQ(treeOf(sandbox.path("trace"), lockFile), before);
      EXPECT_FALSE(fileExists(sandbox.path("weights.txt")));
      EXPECT_FALSE(fileExists(sandbox.path("tovrin/trel-results.txt")));
    } else {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
    }
    first.reset();
    // The last holder removes its lock file; the index never lists it.
    EXPECT_FALSE(fileExists(sandbox.path(kIndex)));
    EXPECT_FALSE(fileExists(sandbox.path(kVectors)));
    EXPECT_EQ(sandbox.read("trace/docs/build").find("writer.lock"), std::string::npos);
  }
}

}  // namespace

}  // namespace toolchain
