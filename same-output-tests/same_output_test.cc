// tarnix and marlet give the same bytes for every thread count: each
// collection of the table is indexed and queried with --jobs 1, 2 and 7, and
// every exit status, console stream and output file must be equal to those
// of the one-thread run. So must the runs whose document records between
// tarnix's passes go to its scratch file: all of them (--token-budget 0)
// and all but the first few (a budget of a few kilobytes). marlet gives the
// same bytes from the mapped postings and lexicon files as from the text
// files, for one document index and shards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "index-directory/index_directory.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Everything one run of the chain left behind, by name.
using Outcome = std::map<std::string, std::string>;

void keepRun(Outcome& outcome, const std::string& name, const RunResult& result) {
  outcome[name + ".status"] = std::to_string(result.status);
  outcome[name + ".out"] = result.out;
  outcome[name + ".err"] = result.err;
}

// One collection of the table: what tarnix indexes and what marlet asks.
struct Collection {
  std::string name;
  // Fills the collection below `root` (documents, queries, lists).
  std::function<void(const std::string& root)> make;
  // tarnix's four arguments, relative to ROOT/runN/work.
  std::vector<std::string> tarnixArguments;
  // marlet's query directory and thesaurus; empty queries: no marlet run.
  std::string queries;
  std::string thesaurus;
  // Whether the run needs ../shared/data/cranfield beside the repository.
  bool needsCranfield = false;
};

std::string sourcePath(const std::string& name) { return IndexDirectory::join(SOURCE_DIR, name); }

std::string cranfieldPath() { return sourcePath("../shared/data/cranfield"); }

// The names in `directory`, sorted, one a line.
std::string folderListing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += name + "\n";
  return listing;
}

// How one run of the chain differs from the plain one.
struct Variant {
  std::string name;
  // tarnix's options besides --jobs and --trace.
  std::vector<std::string> tarnixOptions;
  // The postings and lexicon files (and the build record that lists them)
  // are removed after tarnix, so marlet reads the text files, as of an index
  // made before those files existed.
  bool textOnly = false;
};

// Removes every postings and lexicon file below `directory`, and its build
// record.
void removePostings(const std::string& directory) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    const std::filesystem::path name = entry.path().filename();
    if (name == "postings" || name == "lexicon") files.push_back(entry.path());
  }
  files.emplace_back(directory + "/docs/build");
  for (const std::filesystem::path& file : files) std::filesystem::remove(file);
}

// Runs the chain in ROOT/run<jobs><variant> with --jobs `jobs`.
Outcome runChain(const std::string& root, const Collection& collection, int jobs,
                 const Variant& variant = {}) {
  Outcome outcome;
  const std::string run = root + "/run" + std::to_string(jobs) + variant.name;
  const std::string work = run + "/work";
  makeDir(work);
  makeDir(run + "/tovrin");
  std::vector<std::string> arguments = {"--jobs", std::to_string(jobs), "--trace", "../trace"};
  arguments.insert(arguments.end(), variant.tarnixOptions.begin(), variant.tarnixOptions.end());
  arguments.insert(arguments.end(), collection.tarnixArguments.begin(),
                   collection.tarnixArguments.end());
  keepRun(outcome, "tarnix", runIn(work, programPath("tarnix"), arguments));
  if (variant.textOnly && fileExists(run + "/trace")) removePostings(run + "/trace");
  for (const char* file :
       {"weights.txt", "trace/docs/vocabulary", "trace/docs/docindex", "trace/docs/model"}) {
    outcome[file] = readFile(IndexDirectory::join(run, file));
  }
  outcome["scratch files left"] = std::to_string(fileExists(work + "/tempmodel.txt")) +
                                  std::to_string(fileExists(work + "/hashed.dat"));
  outcome["work folder after tarnix"] = folderListing(work);
  if (collection.queries.empty() || outcome["tarnix.status"] != "0") return outcome;

  // marlet reads ./hashed.dat, which tarnix removed.
  keepRun(outcome, "stopword",
          runIn(work, programPath("stopword"), {collection.tarnixArguments[2]}));
  struct Query {
    std::vector<std::string> options;
    std::string irMethod;
    std::string weightMethod;
  };
  const std::vector<Query> queries = {
      {{"--rank", "50"}, "1", "1"},
      {{"--rank", "50"}, "4", "2"},
      {{}, "1", "3"},
      {{"--rank", "50", "--score", "bm25"}, "1", "1"},
      {{"--rank", "50", "--feedback", "rm3"}, "1", "1"},
      {{"--rank", "50", "--score", "bm25", "--feedback", "bo1", "--k1", "1.2"}, "1", "2"},
      {{"--rank", "1000", "--score", "bm25", "--b", "0.3"}, "1", "1"},
      {{"--rank", "3", "--score", "bm25"}, "1", "1"},
      {{"--rank", "7", "--score", "bm25", "--feedback", "rm3", "--fb-docs", "3"}, "1", "1"},
      {{"--rank", "50", "--score", "lm", "--mu", "150"}, "1", "1"},
      {{"--rank", "50", "--score", "dfr", "--feedback", "bo1"}, "1", "1"}};
  for (size_t q = 0; q < queries.size(); ++q) {
    const std::string name = "marlet" + std::to_string(q);
    std::vector<std::string> marletArguments = {"--jobs", std::to_string(jobs)};
    marletArguments.insert(marletArguments.end(), queries[q].options.begin(),
                           queries[q].options.end());
    for (const std::string& word :
         {collection.queries, std::string("../trace"), collection.thesaurus, queries[q].irMethod,
          queries[q].weightMethod}) {
      marletArguments.push_back(word);
    }
    keepRun(outcome, name, runIn(work, programPath("marlet"), marletArguments));
    for (const char* file :
         {"trace/queryvectors/vector.001", "trace/queryname.txt",
          "trace/queryvectors/query_matrix_count.txt", "tovrin/trel-results.txt"}) {
      outcome[name + " " + file] = readFile(IndexDirectory::join(run, file));
    }
  }
  return outcome;
}

void writeWords(const std::string& path, int seed, int words) {
  static const char* const kWords[] = {"retrieval", "of",    "the",     "index",   "vector",
                                       "space",     "model", "term",    "weight",  "query",
                                       "phrase",    "stems", "walking", "running", "cats",
                                       "and/or",    "co-op", "don't",   "x86_64",  "3.14"};
  // A word only some documents hold, so rankings have something to find.
  std::string text = std::string("topic") + static_cast<char>('a' + seed % 26) + " ";
  unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
  for (int i = 0; i < words; ++i) {
    state = state * 1103515245u + 12345u;
    text += kWords[(state >> 16) % 20];
    text += (state >> 8) % 7 == 0 ? "\n" : " ";
  }
  writeFile(path, text);
}

// Documents that touch every order-dependent place: empty files, a file no
// one may read, a dangling link, a long one-line file, enough files for
// progress lines, and the same tree walked twice (rows filled again).
void makeTricky(const std::string& root) {
  writeFile(root + "/docs/a/empty-1", "");
  writeFile(root + "/docs/a/empty-2", "");
  writeFile(root + "/docs/b/locked", "secret words here\n");
  chmod((root + "/docs/b/locked").c_str(), 0);
  std::filesystem::create_symlink(root + "/nowhere", root + "/docs/b/dangling");
  std::string longLine;
  for (int i = 0; i < 40000; ++i) longLine += i % 3 == 0 ? "vector space model " : "term weight ";
  writeFile(root + "/docs/c/long-line", longLine);
  for (int i = 0; i < 260; ++i) {
    writeWords(root + "/docs/d/" + std::to_string(1000 + i), i, 20 + i % 90);
  }
  writeFile(root + "/stopwords.txt", "the of and\n");
  writeFile(root + "/thesaurus.txt", "vector 0.5 weight\n");
  for (int i = 0; i < 9; ++i) writeWords(root + "/queries/q" + std::to_string(i), 500 + i, 12);
  writeFile(root + "/queries/stopwords-only", "the of and\n");
}

// A collection whose walk fails in the middle: a document path that the
// docindex file cannot hold, among files before and after it.
void makeFailing(const std::string& root) {
  for (int i = 0; i < 150; ++i) writeWords(root + "/docs/" + std::to_string(1000 + i), i, 30);
  // A compressed file whose stream is corrupt ends the run at its place.
  writeFile(root + "/docs/1075.gz", std::string("\x1f\x8b\x08\x00", 4) + std::string(40, 'x'));
  std::filesystem::create_symlink(root + "/nowhere", root + "/docs/1050-dangling");
  writeFile(root + "/stopwords.txt", "the of\n");
}

void makeCranfield(const std::string& root) {
  RunResult split = runIn(root, programPath("cranfield_split"), {cranfieldPath(), root + "/cran"});
  ASSERT_EQ(split.status, 0) << split.err;
}

const std::vector<Collection>& collections() {
  static const std::vector<Collection> table = {
      {"sample",
       [](const std::string&) {},
       {sourcePath("sample/collection"), "none", sourcePath("sample/stopwords.txt"),
        "../weights.txt"},
       sourcePath("sample/queries"),
       sourcePath("sample/thesaurus.txt")},
      {"tricky",
       makeTricky,
       {"../../docs", "../../docs", "../../stopwords.txt", "../weights.txt"},
       "../../queries",
       "../../thesaurus.txt"},
      {"failing",
       makeFailing,
       {"../../docs", "none", "../../stopwords.txt", "../weights.txt"},
       "",
       ""},
      {"cranfield",
       makeCranfield,
       {"../../cran/docs", "none", sourcePath("sample/stopwords.txt"), "../weights.txt"},
       "../../cran/queries",
       "none",
       true},
  };
  return table;
}

// Test names and failure messages show the collection by its name.
void PrintTo(const Collection& collection, std::ostream* out) { *out << collection.name; }

class SameOutputTest : public ::testing::TestWithParam<Collection> {};

TEST_P(SameOutputTest, EveryThreadCountGivesTheOneThreadBytes) {
  const Collection& collection = GetParam();
  if (collection.needsCranfield && !fileExists(cranfieldPath() + "/cran.all.1400")) {
    GTEST_SKIP() << "no Cranfield collection at " << cranfieldPath();
  }
  ScratchDir root;
  collection.make(root.path());
  if (::testing::Test::HasFatalFailure()) return;
  const Outcome one = runChain(root.path(), collection, 1);
  struct Run {
    int jobs;
    std::string tokenBudget;  // empty: the default
  };
  for (const Run& run : {Run{2, ""}, Run{7, ""}, Run{1, "0"}, Run{7, "0"}, Run{2, "3000"}}) {
    Variant variant;
    std::string label = "--jobs " + std::to_string(run.jobs);
    if (!run.tokenBudget.empty()) {
      variant.name = "-budget" + run.tokenBudget;
      variant.tarnixOptions = {"--token-budget", run.tokenBudget};
      label += " --token-budget " + run.tokenBudget;
    }
    const Outcome many = runChain(root.path(), collection, run.jobs, variant);
    ASSERT_EQ(many.size(), one.size()) << label;
    for (const auto& [name, bytes] : one) {
      auto found = many.find(name);
      ASSERT_NE(found, many.end()) << name;
      EXPECT_TRUE(found->second == bytes) << label << " differs in " << name;
    }
    // The build record names every index file with its size and hash, the
    // postings and lexicon files among them.
    const std::string build = "/trace/docs/build";
    EXPECT_EQ(readFile(root.path() + "/run" + std::to_string(run.jobs) + variant.name + build),
              readFile(root.path() + "/run1" + build))
        << label;
  }
  // The runs did what the collection is there for.
  if (collection.name == "failing") {
    EXPECT_EQ(one.at("tarnix.status"), "1");
    EXPECT_NE(one.at("tarnix.err").find("the compressed stream is corrupt"), std::string::npos);
    EXPECT_NE(one.at("tarnix.out").find("Invalid File Handle"), std::string::npos);
  } else {
    EXPECT_EQ(one.at("tarnix.status"), "0") << one.at("tarnix.err");
    EXPECT_EQ(one.at("marlet0.status"), "0") << one.at("marlet0.err");
    EXPECT_FALSE(one.at("marlet0 tovrin/trel-results.txt").empty());
  }
  if (collection.name == "tricky") {
    EXPECT_NE(one.at("tarnix.out").find("*** 500 documents done ***"), std::string::npos);
  }
}

// Compares two outcomes entry by entry.
void expectSameOutcome(const Outcome& expected, const Outcome& actual, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    ASSERT_NE(found, actual.end()) << name;
    EXPECT_TRUE(found->second == bytes) << what << " differs in " << name;
  }
}

TEST_P(SameOutputTest, PostingsFileGivesTheTextFilesBytes) {
  const Collection& collection = GetParam();
  if (collection.queries.empty()) GTEST_SKIP() << "no queries";
  if (collection.needsCranfield && !fileExists(cranfieldPath() + "/cran.all.1400")) {
    GTEST_SKIP() << "no Cranfield collection at " << cranfieldPath();
  }
  ScratchDir root;
  collection.make(root.path());
  if (::testing::Test::HasFatalFailure()) return;
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--shard-size", "25"}}) {
    const std::string name = options.empty() ? "single" : "shards";
    const Outcome mapped = runChain(root.path(), collection, 2, {name + "-mapped", options, false});
    const Outcome text = runChain(root.path(), collection, 2, {name + "-text", options, true});
    expectSameOutcome(text, mapped, name);
    EXPECT_EQ(mapped.at("tarnix.status"), "0") << mapped.at("tarnix.err");
    EXPECT_TRUE(fileExists(root.path() + "/run2" + name + "-mapped/trace/" +
                           (options.empty() ? "docs" : "shard-0000/docs") + "/postings"));
    EXPECT_TRUE(fileExists(root.path() + "/run2" + name + "-mapped/trace/docs/lexicon"));
    // tarnix --trace makes the binary files from what it holds in memory,
    // --postings-only from the text files: the same bytes.
    const std::string run = root.path() + "/run2" + name + "-mapped";
    std::filesystem::copy(run + "/trace", run + "/again", std::filesystem::copy_options::recursive);
    const RunResult again =
        runIn(run + "/work", programPath("tarnix"), {"--postings-only", "../again"});
    EXPECT_EQ(again.status, 0) << again.err;
    int compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run + "/trace")) {
      const std::string file = entry.path().filename();
      if (file != "postings" && file != "lexicon") continue;
      const std::filesystem::path relative =
          std::filesystem::relative(entry.path(), run + "/trace");
      EXPECT_EQ(readFile(std::filesystem::path(run + "/again") / relative), readFile(entry.path()))
          << relative;
      ++compared;
    }
    EXPECT_GE(compared, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Collections, SameOutputTest, ::testing::ValuesIn(collections()),
                         [](const ::testing::TestParamInfo<Collection>& info) {
                           return info.param.name;
                         });

}  // namespace

}  // namespace toolchain
