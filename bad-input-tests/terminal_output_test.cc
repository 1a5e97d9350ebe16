// Progress and summary lines appear only on a terminal: run under a
// pseudo-terminal (script(1)), tarnix and marlet end with their summary;
// run with files as their console, they write exactly what they always did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

constexpr const char* kScript = "/usr/bin/script";

// Runs `command` (a shell command line) in work/ of `sandbox` under a
// pseudo-terminal; returns everything the terminal received.
std::string onTerminal(const PipelineSandbox& sandbox, const std::string& command) {
  RunResult run = runIn(sandbox.path("work"), kScript, {"-qec", command, "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  return run.out;
}

TEST(TerminalOutputTest, LiveLinesOnATerminalOnly) {
  if (!fileExists(kScript)) GTEST_SKIP() << "script(1) is not installed";
  PipelineSandbox sandbox;
  sandbox.writeStandardCollection();
  sandbox.writeStandardQueries();
  const std::vector<std::string> tarnixArguments = {
      "--trace", "../trace", "../docs", "none", "../stopwords.txt", "../weights.txt"};
  std::string command = programPath("tarnix");
  for (const std::string& argument : tarnixArguments) command += " " + argument;
  const std::string tarnix = onTerminal(sandbox, command);
  // The last line (a terminal ends lines with CR LF).
  EXPECT_NE(tarnix.find("tarnix: 3 documents, 0.0 MB, "), std::string::npos) << tarnix;
  EXPECT_NE(tarnix.find(" s; index in ../trace\r\n"), std::string::npos) << tarnix;
  // The live line was drawn and erased.
  EXPECT_NE(tarnix.find("pass 1/3 indexing"), std::string::npos) << tarnix;
  EXPECT_NE(tarnix.find("\r\x1b[K"), std::string::npos) << tarnix;

  ASSERT_EQ(sandbox.run("stopword", {"../stopwords.txt"}).status, 0);
  const std::string marlet = onTerminal(
      sandbox, programPath("marlet") + " --rank 3 ../queries ../trace ../thesaurus.txt 1 1");
  EXPECT_NE(marlet.find("marlet: 2 queries, 2 vectors, "), std::string::npos) << marlet;
  EXPECT_NE(marlet.find(" s; results in ../tovrin/trel-results.txt\r\n"), std::string::npos)
      << marlet;

  // Without a terminal: no live line, and tarnix's summary without the
  // time it took.
  RunResult plain = sandbox.run("tarnix", tarnixArguments);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "tarnix: 3 documents, 0.0 MB, 19 terms; index in ../trace\n");
  RunResult plainMarlet = sandbox.run(
      "marlet", {"--rank", "3", "../queries", "../trace", "../thesaurus.txt", "1", "1"});
  EXPECT_EQ(plainMarlet.status, 0);
  EXPECT_EQ(plainMarlet.out, "");
  EXPECT_EQ(plainMarlet.err, "");
}

TEST(TerminalOutputTest, CounterLineEndsWithANewlineOnATerminal) {
  if (!fileExists(kScript)) GTEST_SKIP() << "script(1) is not installed";
  PipelineSandbox sandbox;
  sandbox.write("stopwords.txt", PipelineSandbox::kStopwords);
  for (int i = 0; i < 100; ++i) sandbox.write("docs/d" + std::to_string(i), "word\n");
  // Standard error goes to a file: only standard output is the terminal.
  const std::string out = onTerminal(
      sandbox, programPath("tarnix") + " ../docs none ../stopwords.txt ../weights.txt 2>../err");
  EXPECT_EQ(out, "\r*** 100 documents done ***\r\n");
  EXPECT_EQ(sandbox.read("err"),
            "tarnix: 100 documents, 0.0 MB, 1 terms; term weights in ../weights.txt\n");
}

}  // namespace

}  // namespace toolchain
