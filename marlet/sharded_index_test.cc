// The defining property of an index built in shards: over a table of
// collections and shard sizes, tarnix --shard-size gives the vocabulary, the
// term weight file and every document's row of one index of the whole
// collection, and marlet gives the same query vectors and counts and ranks
// the same documents with the same scores (in the same order apart from
// ties). Also: a collection that fits one document index gets today's files
// plus the manifest, the thread count changes no byte, paths of any length
// are indexed and named in full, and the shard plan run group by group
// through GNU parallel writes the bytes of the one-process build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "index-directory/index_directory.h"
#include "index-directory/long_path_file.h"
#include "index-directory/shard_manifest.h"
#include "index-model/document_index.h"
#include "test-support/output_checks.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

namespace fs = std::filesystem;

// A collection to index: its directories, the stopword list and queries.
struct Collection {
  std::string name;
  std::string docs;
  std::string stopwords;
  std::string queries;
  std::string docsTwo = "none";
};

// A build of one collection: its layout below `root` (work/, tovrin/, the
// index directory index/ and the weights file).
class Build {
 public:
  Build(const Collection& collection, std::vector<std::string> options) : collection_(collection) {
    makeDir(work());
    makeDir(root_.file("tovrin"));
    std::vector<std::string> arguments = {"--trace", "../index"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(),
                     {collection.docs, collection.docsTwo, collection.stopwords, "../weights.txt"});
    built_ = runIn(work(), programPath("tarnix"), arguments);
  }

  const RunResult& built() const { return built_; }
  std::string work() const { return root_.file("work"); }
  std::string file(const std::string& name) const { return root_.file(name); }

  // marlet with `options` on the collection's queries (or, with
  // `queryDirectory` false, on the query file the options name); returns
  // the run file and keeps the vector and count files as vectors.<tag> and
  // counts.<tag>.
  std::string rank(const std::vector<std::string>& options, const std::string& weightMethod,
                   const std::string& tag, bool queryDirectory = true) {
    if (!hashed_) {
      EXPECT_EQ(runIn(work(), programPath("stopword"), {collection_.stopwords}).status, 0);
      hashed_ = true;
    }
    std::vector<std::string> arguments = options;
    if (queryDirectory) arguments.push_back(collection_.queries);
    arguments.insert(arguments.end(), {"../index", "none", "1", weightMethod});
    RunResult run = runIn(work(), programPath("marlet"), arguments);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    fs::copy_file(file("index/queryvectors/vector.001"), file("vectors." + tag),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(file("index/queryvectors/query_matrix_count.txt"), file("counts." + tag),
                  fs::copy_options::overwrite_existing);
    return readFile(file("tovrin/trel-results.txt"));
  }

 private:
  Collection collection_;
  ScratchDir root_;
  RunResult built_;
  bool hashed_ = false;
};

// The row texts (model lines without their row numbers, "" for no line) of
// every document by full path, over every shard of the index directory
// `index`; a path walked twice has two.
std::map<std::string, std::multiset<std::string>> rowsByPath(const std::string& index) {
  std::vector<std::string> docsFolders;
  const IndexDirectory directory(index);
  if (fileExists(directory.shardManifest())) {
    for (const ShardManifest::Shard& shard :
         ShardManifest::read(directory.shardManifest()).shards) {
      docsFolders.push_back(ShardManifest::docsOf(index, shard));
    }
  } else {
    docsFolders.push_back(IndexDirectory::join(index, kDocsFolder));
  }
  std::map<std::string, std::multiset<std::string>> rows;
  for (const std::string& docs : docsFolders) {
    auto slots = std::make_unique<DocumentIndex>();
    slots->loadDocumentIndex(IndexDirectory::join(docs, kDocumentIndexFile));
    const auto longPaths = readLongPathFile(IndexDirectory::join(docs, kLongPathFileName));
    std::map<int, std::string> model;
    std::istringstream lines(readFile(IndexDirectory::join(docs, kModelFile)));
    for (std::string line; std::getline(lines, line);) {
      const size_t blank = line.find(' ');
      model[std::stoi(line.substr(0, blank))] = line.substr(blank);
    }
    for (int slot = 0; slot < DocumentIndex::kDocumentSlots; ++slot) {
      std::string path(slots->slotPath(slot));
      if (path.empty()) continue;
      auto full = longPaths.find(slot);
      if (full != longPaths.end()) path = full->second;
      rows[path].insert(model.contains(slot) ? model[slot] : "");
    }
  }
  return rows;
}

// `out` without its "Invalid File Handle" lines.
std::string withoutInvalidHandles(const std::string& out) {
  std::istringstream lines(out);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Invalid File Handle")) continue;
    kept += line + "\n";
  }
  return kept;
}

// Run lines grouped by query and score: the documents of each score of each
// query, and the scores of each query in rank order.
struct RunSummary {
  std::map<std::string, std::vector<std::string>> scores;
  std::map<std::pair<std::string, std::string>, std::multiset<std::string>> documents;
};

RunSummary summarise(const std::string& run) {
  RunSummary summary;
  std::istringstream lines(run);
  std::string query, q0, docno, rank, score, tag;
  while (lines >> query >> q0 >> docno >> rank >> score >> tag) {
    summary.scores[query].push_back(score);
    summary.documents[{query, score}].insert(docno);
  }
  return summary;
}

// Same documents with the same scores in the same order apart from ties;
// at the cut-off score of a query only the number of documents must agree
// (the tie order picks which equal documents make the cut).
void expectSameRanking(const std::string& single, const std::string& sharded,
                       const std::string& context) {
  const RunSummary a = summarise(single);
  const RunSummary b = summarise(sharded);
  ASSERT_EQ(a.scores, b.scores) << context;
  for (const auto& [key, documents] : a.documents) {
    const bool cutOff = a.scores.at(key.first).back() == key.second;
    if (cutOff) {
      EXPECT_EQ(documents.size(), b.documents.at(key).size()) << context << " " << key.first;
    } else {
      EXPECT_EQ(documents, b.documents.at(key)) << context << " " << key.first;
    }
  }
}

// Every file below `directory` with its bytes, by relative path.
std::map<std::string, std::string> treeOf(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // The build identity names the layout (one document index or shards),
    // which differs between some of the builds compared here.
    if (entry.path().filename() == "build") continue;
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), directory).string()] = readFile(entry.path().string());
    } else if (entry.is_directory()) {
      files[fs::relative(entry.path(), directory).string() + "/"] = "";
    }
  }
  return files;
}

// A small collection of the cases that bend the counting: an empty file, a
// file of stopwords only, a one-word file (its own phrase), a compound
// "and/or" beside the words "and or", words repeated across neighbouring
// files (document frequencies across a shard boundary), nested folders, a
// dangling link, a long line; it is given as both pathOne and pathTwo, so
// every file is walked twice.
std::string writeTrickyCollection(const ScratchDir& dir) {
  std::string docs = dir.file("tricky");
  writeFile(docs + "/a/empty", "");
  writeFile(docs + "/a/stop", "the of the\n");
  writeFile(docs + "/a/one", "retrieval");
  writeFile(docs + "/b/compound", "cats and/or dogs; cats and or dogs\n");
  for (int i = 0; i < 12; ++i) {
    writeFile(docs + "/c/n" + std::to_string(i), "shard boundary word" + std::string(i % 3, 's') +
                                                     " retrieval of dogs " + std::to_string(i % 4) +
                                                     "\n");
  }
  writeFile(docs + "/d/deep/deeper/last", "Dogs, cats; retrieval.\r\nand/or the end");
  fs::create_symlink(dir.file("nowhere"), docs + "/b/dangling");
  std::string longLine;
  for (int i = 0; i < 3000; ++i) longLine += i % 3 == 0 ? "vector space model " : "dogs ";
  writeFile(docs + "/e/long-line", longLine);
  writeFile(dir.file("tricky-stop.txt"), "the of a\n");
  writeFile(dir.file("tricky-queries/q1"), "retrieval of dogs\n");
  writeFile(dir.file("tricky-queries/q2"), "cats and or dogs boundary\n");
  writeFile(dir.file("tricky-queries/q3"), "the\n");
  return docs;
}

class ShardedIndexTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures_ = new ScratchDir;
    const std::string source = SOURCE_DIR;
    collections_ = new std::vector<Collection>;
    collections_->push_back({"sample", source + "/sample/collection",
                             source + "/sample/stopwords.txt", source + "/sample/queries"});
    const std::string tricky = writeTrickyCollection(*fixtures_);
    collections_->push_back({"tricky", tricky, fixtures_->file("tricky-stop.txt"),
                             fixtures_->file("tricky-queries"), tricky});
    const std::string cranfield = source + "/../shared/data/cranfield";
    if (fs::is_directory(cranfield)) {
      const std::string split = fixtures_->file("cran");
      RunResult made = runIn(fixtures_->path(), programPath("cranfield_split"), {cranfield, split});
      if (made.status == 0) {
        collections_->push_back(
            {"cranfield", split + "/docs", source + "/sample/stopwords.txt", split + "/queries"});
      }
    }
  }
  static void TearDownTestSuite() {
    delete collections_;
    delete fixtures_;
  }

  static ScratchDir* fixtures_;
  static std::vector<Collection>* collections_;
};

ScratchDir* ShardedIndexTest::fixtures_ = nullptr;
std::vector<Collection>* ShardedIndexTest::collections_ = nullptr;

TEST_F(ShardedIndexTest, EveryShardSizeGivesTheNumbersOfOneIndex) {
  for (const Collection& collection : *collections_) {
    Build single(collection, {});
    ASSERT_EQ(single.built().status, 0) << single.built().err;
    const std::string singleDot = single.rank({"--rank", "1000"}, "1", "dot");
    const std::string singleBm25 = single.rank({"--rank", "1000", "--score", "bm25"}, "2", "bm25");
    const auto singleRows = rowsByPath(single.file("index"));
    // Every shard of the docindex file takes 3 MB, so the large collection
    // is not cut into tiny shards.
    const std::vector<const char*> sizes = collection.name == "cranfield"
                                               ? std::vector<const char*>{"300", "30011"}
                                               : std::vector<const char*>{"1", "7", "300", "30011"};
    for (const char* size : sizes) {
      const std::string context = collection.name + " --shard-size " + size;
      Build sharded(collection, {"--shard-size", size, "--jobs", "3"});
      ASSERT_EQ(sharded.built().status, 0) << context << sharded.built().err;
      // The shard build walks once: an entry that is no file is reported once
      // per walk of its directory, not once per pass.
      EXPECT_EQ(withoutInvalidHandles(sharded.built().out),
                withoutInvalidHandles(single.built().out))
          << context;
      for (const char* name : {"weights.txt", "index/docs/vocabulary"}) {
        EXPECT_EQ(readFile(sharded.file(name)), readFile(single.file(name))) << context << name;
      }
      EXPECT_EQ(rowsByPath(sharded.file("index")), singleRows) << context;
      const std::string dot = sharded.rank({"--rank", "1000"}, "1", "dot");
      const std::string bm25 = sharded.rank({"--rank", "1000", "--score", "bm25"}, "2", "bm25");
      for (const char* tag : {"vectors.dot", "counts.dot", "vectors.bm25", "counts.bm25"}) {
        EXPECT_EQ(readFile(sharded.file(tag)), readFile(single.file(tag))) << context << tag;
      }
      expectSameRanking(singleDot, dot, context + " dot");
      expectSameRanking(singleBm25, bm25, context + " bm25");
    }
  }
}

TEST_F(ShardedIndexTest, OneShardIsTodaysIndexPlusTheManifestAndThreadsChangeNoByte) {
  const Collection& sample = collections_->front();
  Build single(sample, {});
  Build whole(sample, {"--shard-size", "30011"});
  ASSERT_EQ(whole.built().status, 0) << whole.built().err;
  auto expected = treeOf(single.file("index"));
  expected["shards"] = ". 30\n";
  EXPECT_EQ(treeOf(whole.file("index")), expected);

  Build oneThread(sample, {"--shard-size", "4", "--jobs", "1"});
  Build manyThreads(sample, {"--shard-size", "4", "--jobs", "8"});
  ASSERT_EQ(manyThreads.built().status, 0) << manyThreads.built().err;
  const auto tree = treeOf(oneThread.file("index"));
  EXPECT_EQ(tree.at("shards").substr(0, 24), "shard-0000 4\nshard-0001 ");
  EXPECT_EQ(treeOf(manyThreads.file("index")), tree);
  EXPECT_EQ(readFile(manyThreads.file("weights.txt")), readFile(oneThread.file("weights.txt")));
}

// The shards' document records between the passes, all in memory, all in
// scratch files and partly in each, give the same bytes, and the scratch
// files go.
TEST_F(ShardedIndexTest, SpilledDocumentRecordsChangeNoByte) {
  const Collection& tricky = (*collections_)[1];
  Build inMemory(tricky, {"--shard-size", "5", "--jobs", "3"});
  ASSERT_EQ(inMemory.built().status, 0) << inMemory.built().err;
  const auto tree = treeOf(inMemory.file("index"));
  for (const char* budget : {"0", "2000"}) {
    for (const char* jobs : {"1", "3"}) {
      Build spilled(tricky, {"--shard-size", "5", "--jobs", jobs, "--token-budget", budget});
      ASSERT_EQ(spilled.built().status, 0) << spilled.built().err;
      EXPECT_EQ(spilled.built().out, inMemory.built().out) << budget << " " << jobs;
      EXPECT_EQ(treeOf(spilled.file("index")), tree) << budget << " " << jobs;
      EXPECT_EQ(readFile(spilled.file("weights.txt")), readFile(inMemory.file("weights.txt")));
      for (const auto& [name, bytes] : treeOf(spilled.work())) {
        EXPECT_FALSE(name.starts_with("temptokens")) << name;
      }
    }
  }
}

TEST_F(ShardedIndexTest, ThePlanRunGroupByGroupThroughGnuParallelWritesTheSameBytes) {
  if (std::system("parallel --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GNU parallel is not installed";
  }
  const Collection& tricky = (*collections_)[1];
  Build oneProcess(tricky, {"--shard-size", "5", "--jobs", "2"});
  ASSERT_EQ(oneProcess.built().status, 0) << oneProcess.built().err;

  Build planned(tricky, {"--shard-size", "5", "--shard-plan"});
  ASSERT_EQ(planned.built().status, 0) << planned.built().err;
  const std::string& plan = planned.built().out;
  EXPECT_FALSE(fs::exists(planned.file("index"))) << "printing a plan writes nothing";
  // Each group goes to GNU parallel as a file of command lines.
  std::istringstream lines(plan);
  std::vector<std::string> groups(1);
  for (std::string line; std::getline(lines, line);) {
    if (line == "wait") {
      groups.emplace_back();
    } else {
      groups.back() += line + "\n";
    }
  }
  ASSERT_EQ(groups.size(), 5u) << plan;
  const std::string manifest = readFile(oneProcess.file("index/shards"));
  EXPECT_EQ(std::count(groups[1].begin(), groups[1].end(), '\n'),
            std::count(manifest.begin(), manifest.end(), '\n'))
      << "one count step per shard";
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::string commands = planned.file("group" + std::to_string(g));
    writeFile(commands, groups[g]);
    RunResult run =
        runIn(planned.work(), "/bin/sh",
              {"-c", "parallel --will-cite --halt now,fail=1 -j 4 < '" + commands + "'"});
    ASSERT_EQ(run.status, 0) << groups[g] << run.out << run.err;
  }
  EXPECT_EQ(treeOf(planned.file("index")), treeOf(oneProcess.file("index")));
  EXPECT_EQ(readFile(planned.file("weights.txt")), readFile(oneProcess.file("weights.txt")));
  EXPECT_FALSE(fileExists(planned.work() + "/hashed.dat"));

  // Piped into sh, the plan builds step after step.
  Build piped(tricky, {"--shard-size", "5", "--shard-plan"});
  const std::string script = piped.file("plan.sh");
  writeFile(script, piped.built().out);
  RunResult run = runIn(piped.work(), "/bin/sh", {script});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(treeOf(piped.file("index")), treeOf(oneProcess.file("index")));
}

// The steps of a plan, like the whole build, give a user's own
// "hashed.dat" back: after every step it is as it was, while the steps
// remove stopwords with the table the cut step made.
TEST_F(ShardedIndexTest, EveryPlanStepLeavesTheUsersHashedStopwordFileAsItWas) {
  const Collection& tricky = (*collections_)[1];
  Build oneProcess(tricky, {"--shard-size", "5"});
  ASSERT_EQ(oneProcess.built().status, 0) << oneProcess.built().err;
  Build planned(tricky, {"--shard-size", "5", "--shard-plan"});
  ASSERT_EQ(planned.built().status, 0) << planned.built().err;
  const std::string mine = "my own table\n";
  writeFile(planned.work() + "/hashed.dat", mine);
  std::istringstream lines(planned.built().out);
  for (std::string line; std::getline(lines, line);) {
    if (line == "wait") continue;
    SCOPED_TRACE(line);
    const RunResult run = runIn(planned.work(), "/bin/sh", {"-c", line});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(planned.work() + "/hashed.dat"), mine);
  }
  EXPECT_EQ(treeOf(planned.file("index")), treeOf(oneProcess.file("index")));
  EXPECT_EQ(readFile(planned.file("weights.txt")), readFile(oneProcess.file("weights.txt")));
  EXPECT_FALSE(fs::exists(planned.file("index/shard-plan")));
}

// An index in shards keeps one stopword table for all its shards: the one
// ./hashed.dat is compared with and --stopwords index takes. --run-tag names
// the merged run's lines.
TEST_F(ShardedIndexTest, TheIndexsTableAndTheRunTagServeAnIndexInShards) {
  const Collection& tricky = (*collections_)[1];
  Build sharded(tricky, {"--shard-size", "5"});
  ASSERT_EQ(sharded.built().status, 0) << sharded.built().err;
  const std::string expected = sharded.rank({"--rank", "20"}, "1", "here");
  ASSERT_NE(expected, "");
  std::string tagged = expected;
  for (size_t at = 0; (at = tagged.find(" marlet\n", at)) != std::string::npos; at += 8) {
    tagged.replace(at, 8, " shards\n");
  }
  // Another table here: named in a warning, and not taken with --stopwords index.
  writeFile(sharded.work() + "/hashed.dat", "0\n");
  const std::vector<std::string> arguments = {"--rank", "20", tricky.queries, "../index", "none",
                                              "1",      "1"};
  RunResult run = runIn(sharded.work(), programPath("marlet"), arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("differs from '../index/docs/hashed.dat'"), std::string::npos) << run.err;
  std::vector<std::string> indexTable = {"--stopwords", "index", "--run-tag", "shards"};
  indexTable.insert(indexTable.end(), arguments.begin(), arguments.end());
  run = runIn(sharded.work(), programPath("marlet"), indexTable);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(sharded.file("tovrin/trel-results.txt")), tagged);
  EXPECT_EQ(readFile(sharded.file("index/queryvectors/vector.001")),
            readFile(sharded.file("vectors.here")));
}

TEST_F(ShardedIndexTest, PathsOfAnyLengthAreIndexedAndNamedInFull) {
  ScratchDir dir;
  const std::string docs = dir.file("docs");
  // Paths of about 300 bytes: a deep folder and a long file name.
  const std::string folder = IndexDirectory::join(IndexDirectory::join(docs, std::string(120, 'f')),
                                                  std::string(100, 'g'));
  const std::string longName = std::string(60, 'n') + "-moon";
  writeFile(IndexDirectory::join(folder, longName), "moon crater moon\n");
  writeFile(docs + "/short", "crater rock\n");
  writeFile(docs + "/other", "rock dust\n");
  writeFile(dir.file("queries/q1"), "moon\n");
  writeFile(dir.file("stop.txt"), "the\n");
  ASSERT_GT(folder.size() + 1 + longName.size(), 290u);
  const Collection collection{"long", docs, dir.file("stop.txt"), dir.file("queries")};
  const std::string longPath = IndexDirectory::join(folder, longName);

  // Without --shard-size the long path makes --trace cut the collection
  // by itself (--shard-size auto).
  for (const char* size : {"auto", "30011", "2"}) {
    Build sharded(collection, {"--shard-size", size});
    ASSERT_EQ(sharded.built().status, 0) << sharded.built().err;
    const auto rows = rowsByPath(sharded.file("index"));
    ASSERT_EQ(rows.count(longPath), 1u) << size;
    const std::string run = sharded.rank({"--rank", "10"}, "1", "dot");
    EXPECT_EQ(run.substr(0, run.find(' ', 6)), "q1 Q0 " + longName) << size << run;
  }
}

TEST_F(ShardedIndexTest, OptionErrors) {
  const Collection& sample = collections_->front();
  struct Case {
    std::vector<std::string> options;
    const char* err;
  };
  const Case kCases[] = {
      {{"--shard-size", "0"},
       "Error: --shard-size needs a positive integer of at most 30011\n"
       "tarnix: --shard-size takes a whole number from 1 to 30011, not '0'\n"},
      {{"--shard-size", "30012"},
       "Error: --shard-size needs a positive integer of at most 30011\n"
       "tarnix: --shard-size takes a whole number from 1 to 30011, not '30012'\n"},
      {{"--shard-size", "x7"},
       "Error: --shard-size needs a positive integer of at most 30011\n"
       "tarnix: --shard-size takes a whole number from 1 to 30011, not 'x7'\n"},
      {{"--shard-plan"}, "Error: --shard-plan and --shard-step need --shard-size M\n"},
      {{"--shard-size", "3", "--shard-step", "rows", "0"},
       "Error: shard step 'rows' needs the files of the steps before it\n"},
      {{"--shard-size", "3", "--shard-step", "sideways", "0"},
       "Error: --shard-step needs a step name and number\n"},
  };
  for (const Case& c : kCases) {
    Build build(sample, c.options);
    EXPECT_EQ(build.built().status, 1) << c.err;
    EXPECT_EQ(build.built().err, c.err);
  }
  ScratchDir dir;
  makeDir(dir.file("work"));
  RunResult noTrace = runIn(dir.file("work"), programPath("tarnix"),
                            {"--shard-size", "3", sample.docs, "none", sample.stopwords, "w.txt"});
  EXPECT_EQ(noTrace.status, 1);
  EXPECT_EQ(noTrace.err, "Error: --shard-size needs --trace DIR\n");
}

}  // namespace

// The documents of the record tests: one line each (a TSV record holds no
// newline), with punctuation, hyphens, apostrophes, tags and a quote.
const std::vector<std::pair<std::string, std::string>>& recordDocuments() {
  static const std::vector<std::pair<std::string, std::string>> documents = {
      {"d1", "The moon's craters, and the <b>lunar</b> dust of the moon."},
      {"d2", "Crater rims on the moon: high-speed impacts and rock."},
      {"d3", "Rock and dust; the \"regolith\" of airless worlds."},
      {"d4", "Mars has dust storms and high-speed winds over rock."},
      {"d5", "Lunar rock samples, returned from the moon's surface."},
      {"d6", "Impacts form craters on every rocky world, 3.5 billion years."},
  };
  return documents;
}

// `text` as a JSON string body.
std::string jsonString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// The record collection of recordDocuments() in `format`, below `root`/`format`;
// the second half of the records is in a gzip-compressed file.
std::string writeRecords(const std::string& root, const std::string& format) {
  std::string folder = IndexDirectory::join(root, format);
  const auto& documents = recordDocuments();
  std::string parts[2];
  for (size_t i = 0; i < documents.size(); ++i) {
    const auto& [id, text] = documents[i];
    std::string& part = parts[i < documents.size() / 2 ? 0 : 1];
    if (format == "trec") {
      part.append("<DOC>\n<DOCNO>")
          .append(id)
          .append("</DOCNO>\n")
          .append(text)
          .append("\n</DOC>\n");
    } else if (format == "jsonl") {
      part.append("{\"id\": \"")
          .append(id)
          .append("\", \"contents\": \"")
          .append(jsonString(text))
          .append("\"}\n");
    } else {
      part.append(id).append("\t").append(text).append("\n");
    }
  }
  writeFile(folder + "/a." + format, parts[0]);
  writeFile(folder + "/b." + format, parts[1]);
  EXPECT_EQ(std::system(("gzip " + folder + "/b." + format).c_str()), 0);
  return folder;
}

// The rows of `index` by the last component of each document's name.
std::map<std::string, std::multiset<std::string>> rowsByName(const std::string& index) {
  std::map<std::string, std::multiset<std::string>> rows;
  for (const auto& [path, row] : rowsByPath(index)) rows[path.substr(path.rfind('/') + 1)] = row;
  return rows;
}

// The same collection as files, as TREC, JSON-lines and TSV records gives
// the same vocabulary, term weights, rows and runs (the docnos being the
// file names and the record ids), in one index and in shards.
TEST(RecordCollectionTest, EachFormatGivesTheIndexOfTheFilesCollection) {
  ScratchDir dir;
  for (const auto& [id, text] : recordDocuments()) writeFile(dir.file("files/" + id), text + "\n");
  writeFile(dir.file("queries/q1"), "moon craters\n");
  writeFile(dir.file("queries/q2"), "high-speed rock dust\n");
  writeFile(dir.file("stop.txt"), "the\nand\nof\n");
  for (const char* shardSize : {"auto", "2"}) {
    const Collection files{"files", dir.file("files"), dir.file("stop.txt"), dir.file("queries")};
    Build expected(files, {"--shard-size", shardSize});
    ASSERT_EQ(expected.built().status, 0) << expected.built().err;
    const std::string dot = expected.rank({"--rank", "10"}, "1", "dot");
    const std::string bm25 = expected.rank({"--rank", "10", "--score", "bm25"}, "2", "bm25");
    ASSERT_NE(dot.find("q2 Q0 d4"), std::string::npos) << dot;
    for (const char* format : {"trec", "jsonl", "tsv"}) {
      SCOPED_TRACE(std::string(format) + " --shard-size " + shardSize);
      const Collection records{format, writeRecords(dir.file(shardSize), format),
                               dir.file("stop.txt"), dir.file("queries")};
      Build built(records, {"--format", format, "--shard-size", shardSize});
      ASSERT_EQ(built.built().status, 0) << built.built().err;
      EXPECT_EQ(withoutBuildSummary(built.built().err), "");
      EXPECT_EQ(readFile(built.file("weights.txt")), readFile(expected.file("weights.txt")));
      EXPECT_EQ(readFile(built.file("index/docs/vocabulary")),
                readFile(expected.file("index/docs/vocabulary")));
      EXPECT_EQ(rowsByName(built.file("index")), rowsByName(expected.file("index")));
      EXPECT_EQ(built.rank({"--rank", "10"}, "1", "dot"), dot);
      EXPECT_EQ(built.rank({"--rank", "10", "--score", "bm25"}, "2", "bm25"), bm25);
    }
  }
}

// A TREC topics file and a TSV query file give the run and the query
// vectors of the query directory whose files are named by the query ids.
TEST(RecordCollectionTest, TopicsAndTsvQueriesGiveTheRunOfTheQueryDirectory) {
  ScratchDir dir;
  for (const auto& [id, text] : recordDocuments()) writeFile(dir.file("files/" + id), text + "\n");
  writeFile(dir.file("queries/301"), "moon craters\nlunar rock samples\n");
  writeFile(dir.file("queries/302"), "high-speed rock dust\nstorms on Mars\n");
  writeFile(dir.file("stop.txt"), "the\nand\nof\n");
  writeFile(dir.file("topics"),
            "<top>\n<num> Number: 301\n<title> moon craters\n\n<desc> Description:\n"
            "lunar rock samples\n\n<narr> Narrative:\nnot used\n</top>\n\n"
            "<top>\n<num> Number: 302 </num>\n<title>high-speed rock dust</title>\n"
            "<desc>Description: storms on Mars</desc>\n</top>\n");
  writeFile(dir.file("queries.tsv"),
            "301\tmoon craters lunar rock samples\n302\thigh-speed rock dust storms on Mars\n");
  const Collection files{"files", dir.file("files"), dir.file("stop.txt"), dir.file("queries")};
  Build built(files, {});
  ASSERT_EQ(built.built().status, 0) << built.built().err;
  for (const std::vector<std::string>& scoring :
       {std::vector<std::string>{"--rank", "10"},
        std::vector<std::string>{"--rank", "10", "--score", "bm25"}}) {
    const std::string expected = built.rank(scoring, "2", "directory");
    ASSERT_NE(expected.find("302 Q0 d4"), std::string::npos) << expected;
    struct Form {
      const char* tag;
      std::vector<std::string> options;
    } forms[] = {
        {"topics", {"--topics", dir.file("topics"), "--topic-fields", "title,desc"}},
        {"tsv", {"--queries", dir.file("queries.tsv")}},
    };
    for (const Form& form : forms) {
      std::vector<std::string> options = scoring;
      options.insert(options.end(), form.options.begin(), form.options.end());
      EXPECT_EQ(built.rank(options, "2", form.tag, false), expected) << form.tag;
      EXPECT_EQ(readFile(built.file(std::string("vectors.") + form.tag)),
                readFile(built.file("vectors.directory")))
          << form.tag;
      EXPECT_EQ(readFile(built.file("index/queryname.txt")), "301\n302\n") << form.tag;
    }
  }
  // The title alone is the default.
  const std::string titles =
      built.rank({"--rank", "10", "--topics", dir.file("topics")}, "2", "titles", false);
  writeFile(dir.file("titles.tsv"), "301\tmoon craters\n302\thigh-speed rock dust\n");
  EXPECT_EQ(built.rank({"--rank", "10", "--queries", dir.file("titles.tsv")}, "2", "t", false),
            titles);
}

// The shard plan of a record collection (gzip-compressed, with a repeated
// id left out) builds, step after step, the bytes of the one-process build.
TEST(RecordCollectionTest, ThePlanOfARecordCollectionWritesTheSameBytes) {
  ScratchDir dir;
  const std::string records = writeRecords(dir.path(), "jsonl");
  writeFile(records + "/c.jsonl", "{\"id\": \"d2\", \"contents\": \"a repeat\"}\n");
  writeFile(dir.file("stop.txt"), "the\n");
  writeFile(dir.file("queries/q1"), "moon\n");
  const Collection collection{"jsonl", records, dir.file("stop.txt"), dir.file("queries")};
  const std::vector<std::string> options = {"--format", "jsonl", "--skip-duplicates",
                                            "--shard-size", "2"};
  Build oneProcess(collection, options);
  ASSERT_EQ(oneProcess.built().status, 0) << oneProcess.built().err;
  std::vector<std::string> planOptions = options;
  planOptions.emplace_back("--shard-plan");
  Build piped(collection, planOptions);
  ASSERT_EQ(piped.built().status, 0) << piped.built().err;
  const std::string script = piped.file("plan.sh");
  writeFile(script, piped.built().out);
  RunResult run = runIn(piped.work(), "/bin/sh", {script});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(treeOf(piped.file("index")), treeOf(oneProcess.file("index")));
  EXPECT_EQ(readFile(piped.file("weights.txt")), readFile(oneProcess.file("weights.txt")));
  EXPECT_EQ(treeOf(oneProcess.file("index")).at("shards"),
            "shard-0000 2\nshard-0001 2\nshard-0002 2\n");
}

// marlet's query files: the mistakes of the command line and of the files,
// each an error naming what and where, with nothing written.
TEST(RecordCollectionTest, QueryFileMistakes) {
  ScratchDir dir;
  for (const auto& [id, text] : recordDocuments()) writeFile(dir.file("files/" + id), text + "\n");
  writeFile(dir.file("queries/q1"), "moon\n");
  writeFile(dir.file("stop.txt"), "the\n");
  const Collection files{"files", dir.file("files"), dir.file("stop.txt"), dir.file("queries")};
  Build built(files, {});
  ASSERT_EQ(built.built().status, 0) << built.built().err;
  ASSERT_EQ(runIn(built.work(), programPath("stopword"), {dir.file("stop.txt")}).status, 0);
  writeFile(dir.file("open.topics"), "<top>\n<num> Number: 1\n<title> moon\n");
  writeFile(dir.file("twice.tsv"), "1\tmoon\n2\tdust\n1\trock\n");
  writeFile(dir.file("stray.topics"), "moon\n<top>\n<num> 1\n</top>\n");
  const std::string usage =
      "Usage: marlet --topics FILE | --queries FILE traceName thesaurusFile IrMethod weightMethod\n"
      "Try 'marlet --help'.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"--topics", dir.file("open.topics"), "../index", "none", "1", "1"},
       "Error: malformed topic in '" + dir.file("open.topics") +
           "' at line 1: the topic has no </top>\n"},
      {{"--topics", dir.file("stray.topics"), "../index", "none", "1", "1"},
       "Error: malformed topic in '" + dir.file("stray.topics") +
           "' at line 1: text outside <top> ... </top>\n"},
      {{"--queries", dir.file("twice.tsv"), "../index", "none", "1", "1"},
       "Error: query id '1' given twice in '" + dir.file("twice.tsv") + "' at line 3\n"},
      {{"--queries", dir.file("missing.tsv"), "../index", "none", "1", "1"},
       "Error: cannot open query file '" + dir.file("missing.tsv") + "'\n"},
      {{"--queries", dir.file("twice.tsv"), "--topics", dir.file("open.topics"), "../index", "none",
        "1", "1"},
       "Error: --topics and --queries need one file\n"},
      {{"--topic-fields", "title", "--queries", dir.file("twice.tsv"), "../index", "none", "1",
        "1"},
       "Error: --topic-fields needs --topics FILE\n"},
      {{"--topics", dir.file("open.topics"), "--topic-fields", "title,body", "../index", "none",
        "1", "1"},
       "Error: --topic-fields needs title, desc or narr (comma-separated)\n"},
      {{"--queries", dir.file("twice.tsv"), "../queries", "../index", "none", "1", "1"}, usage},
  };
  for (const Case& c : cases) {
    RunResult run = runIn(built.work(), programPath("marlet"), c.arguments, "marlet");
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(fileExists(built.file("index/queryname.txt"))) << c.err;
  }

  // Ids that differ but become one run id (the part after the last "/",
  // blanks as "_") would merge two rankings in the run: refused when
  // ranking, naming both queries.
  writeFile(dir.file("paths.tsv"), "a/q1\tmoon\n2\tdust\nb/q1\trock\n");
  writeFile(dir.file("blanks.topics"),
            "<top>\n<num> Number: q 2\n<title> moon\n</top>\n\n"
            "<top>\n<num> Number: q_2\n<title> dust\n</top>\n");
  writeFile(dir.file("nested/a/q1"), "moon\n");
  writeFile(dir.file("nested/b/q1"), "dust\n");
  const Case collisions[] = {
      {{"--rank", "3", "--queries", dir.file("paths.tsv"), "../index", "none", "1", "1"},
       "Error: queries 'a/q1' (line 1) and 'b/q1' (line 3) of '" + dir.file("paths.tsv") +
           "' have the same run id 'q1'; rename one\n"},
      {{"--rank", "3", "--topics", dir.file("blanks.topics"), "../index", "none", "1", "1"},
       "Error: queries 'q 2' (line 1) and 'q_2' (line 6) of '" + dir.file("blanks.topics") +
           "' have the same run id 'q_2'; rename one\n"},
      {{"--rank", "3", dir.file("nested"), "../index", "none", "1", "1"},
       "Error: queries '" + dir.file("nested/a/q1") + "' and '" + dir.file("nested/b/q1") +
           "' have the same run id 'q1'; rename one\n"},
  };
  for (const Case& c : collisions) {
    RunResult run = runIn(built.work(), programPath("marlet"), c.arguments, "marlet");
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_FALSE(fileExists(built.file("index/queryname.txt"))) << c.err;
  }
  // Without --rank no run is written, and the ids stand as they are.
  RunResult unranked = runIn(built.work(), programPath("marlet"),
                             {"--queries", dir.file("paths.tsv"), "../index", "none", "1", "1"});
  EXPECT_EQ(unranked.status, 0) << unranked.err;
}

}  // namespace toolchain
