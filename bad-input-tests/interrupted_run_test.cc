// A tarnix run killed outright (SIGKILL) at several points leaves every
// output file either as it was before the run or complete: outputs are
// written to temporaries and renamed over the old files when complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace {

// The outputs of `tarnix --trace ../trace ... ../weights.txt`.
const char* const kOutputs[] = {"weights.txt", "trace/docs/vocabulary", "trace/docs/docindex",
                                "trace/docs/model"};

const std::vector<std::string> kArguments = {"--trace", "../trace", "../docs", "none",
                                             "../stopwords.txt", "../weights.txt"};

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
    for (int w = 0; w < 400; ++w) text += "w" + std::to_string(next()) + (w % 12 == 11 ? "\n" : " ");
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
      {"soon after the start", [](const PipelineSandbox& s) {
         return fileExists(s.path("work/hashed.dat"));
       }},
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

}  // namespace
