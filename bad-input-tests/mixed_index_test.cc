// An index directory whose files are not all those of one build (a rebuild
// that failed or was killed part way, files copied in from another index):
// tarnix records each build in DIR/docs/build, and marlet and search refuse
// an index whose files do not match it, with one line that says which file.
// An index without the record (built before tarnix wrote it) is read as
// ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

namespace fs = std::filesystem;

struct MixedCase {
  const char* name;
  std::vector<std::string> tarnixOptions;  // the build of ../trace
  // Changes the built index; `other` holds a build of a larger collection
  // with the same options.
  std::function<void(const PipelineSandbox& sandbox, const PipelineSandbox& other)> change;
  // Empty when marlet must rank exactly as on the unchanged index; else the
  // reason the refusal names.
  std::string refusal;
};

void writeLargerCollection(const PipelineSandbox& sandbox) {
  sandbox.writeStandardCollection();
  sandbox.write("docs/extra", "an extra document about retrieval and galaxies\n");
}

void build(const PipelineSandbox& sandbox, const std::vector<std::string>& options) {
  std::vector<std::string> arguments = options;
  for (const char* argument :
       {"--trace", "../trace", "../docs", "none", "../stopwords.txt", "../weights.txt"}) {
    arguments.emplace_back(argument);
  }
  const RunResult built = sandbox.run("tarnix", arguments);
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  ASSERT_EQ(sandbox.run("stopword", {"../stopwords.txt"}).status, 0);
}

void copyFrom(const PipelineSandbox& to, const PipelineSandbox& from, const std::string& file) {
  to.write(file, from.read(file));
}

TEST(MixedIndexTest, AnIndexOfTwoBuildsIsRefusedAndOneWithoutARecordIsReadAsEver) {
  const std::vector<std::string> kSingle;
  const std::vector<std::string> kShards = {"--shard-size", "2"};
  const MixedCase kCases[] = {
      {"one build", kSingle, [](const PipelineSandbox&, const PipelineSandbox&) {}, ""},
      {"built before builds were recorded", kSingle,
       [](const PipelineSandbox& s, const PipelineSandbox&) {
         fs::remove(s.path("trace/docs/build"));
       },
       ""},
      {"the model of another build", kSingle,
       [](const PipelineSandbox& s, const PipelineSandbox& o) {
         copyFrom(s, o, "trace/docs/model");
       },
       "docs/model has "},
      {"the vocabulary missing", kSingle,
       [](const PipelineSandbox& s, const PipelineSandbox&) {
         fs::remove(s.path("trace/docs/vocabulary"));
       },
       "docs/vocabulary is missing"},
      {"a record cut short", kSingle,
       [](const PipelineSandbox& s, const PipelineSandbox&) {
         s.write("trace/docs/build", s.read("trace/docs/build").substr(0, 20));
       },
       "its build file "},
      {"shards of one build", kShards, [](const PipelineSandbox&, const PipelineSandbox&) {}, ""},
      {"a shard of another build", kShards,
       [](const PipelineSandbox& s, const PipelineSandbox& o) {
         copyFrom(s, o, "trace/shard-0001/docs/model");
       },
       "shard-0001/docs/model has "},
      {"a manifest of another build", kShards,
       [](const PipelineSandbox& s, const PipelineSandbox& o) { copyFrom(s, o, "trace/shards"); },
       "shards is not the file build "},
  };
  for (const MixedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox clean;
    clean.writeStandardCollection();
    clean.writeStandardQueries();
    build(clean, c.tarnixOptions);
    PipelineSandbox other;
    writeLargerCollection(other);
    build(other, c.tarnixOptions);
    PipelineSandbox sandbox;
    sandbox.writeStandardCollection();
    sandbox.writeStandardQueries();
    build(sandbox, c.tarnixOptions);
    c.change(sandbox, other);

    const MarletOutcome expected = clean.runMarlet({"--rank", "5"});
    ASSERT_EQ(expected.run.status, 0) << expected.run.err;
    const MarletOutcome outcome = sandbox.runMarlet({"--rank", "5"});
    // search is built only where cpp-httplib is installed.
    const bool haveSearch = fileExists(programPath("search"));
    RunResult search;
    if (haveSearch) search = sandbox.run("search", {"../trace", "galaxies"});
    if (c.refusal.empty()) {
      EXPECT_EQ(outcome.run.status, 0) << outcome.run.err;
      EXPECT_EQ(outcome.run.err, "");
      EXPECT_EQ(outcome.results, expected.results);
      EXPECT_EQ(outcome.vectors, expected.vectors);
      if (haveSearch) {
        EXPECT_EQ(search.status, 0) << search.err;
      }
      continue;
    }
    for (const auto& [program, run] : {std::pair{"marlet", outcome.run}, {"search", search}}) {
      SCOPED_TRACE(program);
      if (std::string(program) == "search" && !haveSearch) continue;
      const std::string start =
          std::string(program) + ": the index in '../trace' is incomplete or mixed (" + c.refusal;
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
      EXPECT_TRUE(run.err.ends_with("); run tarnix again\n")) << run.err;
    }
    EXPECT_EQ(outcome.results, "");
  }
}

}  // namespace

}  // namespace toolchain
