// Two runs in one working folder: while a run of a program holds the folder,
// a second run of that program is refused at once (status 1, one line naming
// the holder) and touches nothing there; the steps of a shard plan that are
// meant to run side by side share the folder. The first run is played by
// this test, which holds the folder's lock as a run does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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
    sandbox.writeStandardCollection();
    sandbox.writeStandardQueries();
    sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
    if (c.arguments.front() == "--shard-step") {
      ASSERT_EQ(sandbox.run("tarnix", shardStep("cut", "2")).status, 0);
    }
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

}  // namespace

}  // namespace toolchain
