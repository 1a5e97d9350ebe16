// A tarnix run killed outright (SIGKILL) at several points leaves every
// output file either as it was before the run or complete: outputs are
// written to temporaries and renamed over the old files when complete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// The outputs of `tarnix --trace ../trace ... ../weights.txt`.
const char* const kOutputs[] = {"weights.txt", "trace/docs/vocabulary", "trace/docs/docindex",
                                "trace/docs/model"};

const std::vector<std::string> kArguments = {"--trace", "../trace",         "../docs",
                                             "none",    "../stopwords.txt", "../weights.txt"};

// A collection big enough that the run takes a while: 1500 documents of 400
// words drawn from 3000 (a fixed linear congruential sequence).
void writeCollection(const PipelineSandbox& sandbox) {
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % 3000;
  };
  for (int d = 0; d < 1500; ++d) {
    std::string text;
    for (int w = 0; w < 400; ++w)
      text += "w" + std::to_string(next()) + (w % 12 == 11 ? "\n" : " ");
    sandbox.write("docs/d" + std::to_string(d), text);
  }
  sandbox.write("stopwords.txt", PipelineSandbox::kStopwords);
}

// True when a temporary of an output is present in `folder`.
bool temporaryIn(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().filename().string().find(".tmp.") != std::string::npos) return true;
  }
  return false;
}

TEST(InterruptedRunTest, KilledRunLeavesEachOutputAsItWasOrComplete) {
  PipelineSandbox complete;
  writeCollection(complete);
  ASSERT_EQ(complete.run("tarnix", kArguments).status, 0);

  struct KillPoint {
    const char* name;
    // Asked about every millisecond with the sandbox of the run.
    bool (*now)(const PipelineSandbox&);
  };
  static const KillPoint kPoints[] = {
      {"soon after the start",
       [](const PipelineSandbox& s) { return fileExists(s.path("work/hashed.dat")); }},
      {"while a weight file is written",
       [](const PipelineSandbox& s) { return temporaryIn(s.path("")); }},
      {"while the scratch model is written",
       [](const PipelineSandbox& s) { return temporaryIn(s.path("work")); }},
      {"while the index directory is written",
       [](const PipelineSandbox& s) { return temporaryIn(s.path("trace/docs")); }},
      // The moment an output changes: written in place, it would be empty
      // or partial then.
      {"when the weight file changes",
       [](const PipelineSandbox& s) { return s.read("weights.txt") != "old\n"; }},
      {"when the vocabulary changes",
       [](const PipelineSandbox& s) { return s.read("trace/docs/vocabulary") != "old\n"; }},
  };
  for (const KillPoint& point : kPoints) {
    SCOPED_TRACE(point.name);
    PipelineSandbox sandbox;
    writeCollection(sandbox);
    for (const char* output : kOutputs) sandbox.write(output, "old\n");
    RunResult run = runInUntil(sandbox.path("work"), programPath("tarnix"), kArguments,
                               [&] { return point.now(sandbox); });
    for (const char* output : kOutputs) {
      const std::string content = sandbox.read(output);
      EXPECT_TRUE(content == "old\n" || content == complete.read(output))
          << output << " is neither the old file nor complete (" << content.size() << " bytes, run "
          << (run.status == -1 ? "killed" : "ended") << ")";
    }
    // A run started again completes over whatever the killed one left.
    ASSERT_EQ(sandbox.run("tarnix", kArguments).status, 0);
    for (const char* output : kOutputs) EXPECT_EQ(sandbox.read(output), complete.read(output));
  }
}

// Queries over the words of writeCollection.
void writeQueries(const PipelineSandbox& sandbox) {
  sandbox.write("queries/q1", "w10 w200 w2999\n");
  sandbox.write("queries/q2", "w7 w7 w1234 w77\n");
  sandbox.write("queries/q3", "w5 w50 w500 w2500 w42\n");
}

// True when an entry whose name holds `part` is in `folder`.
bool entryIn(const std::string& folder, const std::string& part) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().filename().string().find(part) != std::string::npos) return true;
  }
  return false;
}

// A rebuild of an index that marlet has ranked with, killed outright at the
// moments it replaces the index: marlet on what is left must rank as with
// the old index or as with the new one, byte for byte, or refuse the index
// with the line that says it is incomplete or mixed; never rank a mix.
TEST(InterruptedRunTest, AKilledRebuildLeavesTheOldIndexTheNewOneOrAClearRefusal) {
  struct Build {
    const char* name;
    std::vector<std::string> options;
    const char* folder;  // below the sandbox root: where the kill points look
  };
  // A rebuild of shards writes the next generation's folders, then stages
  // DIR/docs.
  const Build kBuilds[] = {{"one document index", {}, "trace"},
                           {"shards", {"--shard-size", "400"}, "trace/shard-0001-g1/docs"},
                           {"shards, DIR/docs staged", {"--shard-size", "400"}, "trace"}};
  struct KillPoint {
    const char* name;
    bool (*now)(const PipelineSandbox&, const char* folder);
  };
  static const KillPoint kPoints[] = {
      {"when the weight file is written",
       [](const PipelineSandbox& s, const char*) { return temporaryIn(s.path("")); }},
      {"while the new index files are written",
       [](const PipelineSandbox& s, const char* folder) {
         return entryIn(s.path(folder), "docs-build.") || temporaryIn(s.path(folder));
       }},
      {"while the vocabulary is written",
       [](const PipelineSandbox& s, const char*) { return temporaryIn(s.path("trace/docs")); }},
  };
  const std::vector<std::string> kMarlet = {"--rank", "5"};
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    std::vector<std::string> arguments = build.options;
    arguments.insert(arguments.end(), kArguments.begin(), kArguments.end());
    // The old index is of the first 1000 documents, the new one of all.
    PipelineSandbox newer;
    writeCollection(newer);
    writeQueries(newer);
    ASSERT_EQ(newer.run("tarnix", arguments).status, 0);
    ASSERT_EQ(newer.run("stopword", {"../stopwords.txt"}).status, 0);
    const std::string newRun = newer.runMarlet(kMarlet).results;
    for (const KillPoint& point : kPoints) {
      SCOPED_TRACE(point.name);
      PipelineSandbox sandbox;
      writeCollection(sandbox);
      writeQueries(sandbox);
      for (int d = 1000; d < 1500; ++d) {
        std::filesystem::rename(sandbox.path("docs/d" + std::to_string(d)),
                                sandbox.path("later-d" + std::to_string(d)));
      }
      ASSERT_EQ(sandbox.run("tarnix", arguments).status, 0);
      ASSERT_EQ(sandbox.run("stopword", {"../stopwords.txt"}).status, 0);
      const std::string oldRun = sandbox.runMarlet(kMarlet).results;
      ASSERT_NE(oldRun, newRun);
      for (int d = 1000; d < 1500; ++d) {
        std::filesystem::rename(sandbox.path("later-d" + std::to_string(d)),
                                sandbox.path("docs/d" + std::to_string(d)));
      }
      runInUntil(sandbox.path("work"), programPath("tarnix"), arguments,
                 [&] { return point.now(sandbox, build.folder); });
      ASSERT_EQ(sandbox.run("stopword", {"../stopwords.txt"}).status, 0);
      const MarletOutcome after = sandbox.runMarlet(kMarlet);
      if (after.run.status == 0) {
        EXPECT_TRUE(after.results == oldRun || after.results == newRun)
            << "marlet ranked an index that is neither the old nor the new one\n"
            << sandbox.read("trace/docs/build") << sandbox.read("trace/shards");
      } else {
        EXPECT_EQ(after.run.status, 1);
        EXPECT_TRUE(
            after.run.err.starts_with("marlet: the index in '../trace' is incomplete or mixed ("))
            << after.run.err;
      }
    }
  }
}

// What a build killed outright leaves (its staging folder DIR/docs-build.PID)
// is removed by the next build; the staging folder of a build that still
// runs (here: of this test's process) is left alone.
TEST(InterruptedRunTest, TheNextBuildRemovesTheStagingFolderOfADeadBuild) {
  PipelineSandbox sandbox;
  sandbox.writeStandardCollection();
  // No process has this id: ids stay below 2^22.
  const std::string dead = "trace/docs-build.999999999";
  const std::string running = "trace/docs-build." + std::to_string(::getpid());
  sandbox.write(dead + "/docs/model", "1 0 0.5\n");
  sandbox.write(dead + "/docs/vocabulary.tmp.1", "half");
  sandbox.write(running + "/docs/model", "1 0 0.5\n");
  const RunResult built = sandbox.run("tarnix", kArguments);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_FALSE(std::filesystem::exists(sandbox.path(dead)));
  EXPECT_TRUE(std::filesystem::exists(sandbox.path(running + "/docs/model")));
  EXPECT_TRUE(std::filesystem::exists(sandbox.path("trace/docs/build")));
}

}  // namespace

}  // namespace toolchain
