// LoadedIndex over indexes tarnix builds from the sample collection: what
// each option loads, the refusals, and that one index of shards and one of a
// single document index measure the same collection.
#include "retrieval/loaded_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "index-directory/document_origin_table.h"
#include "index-directory/index_directory.h"
#include "index-model/sparse_vector.h"
#include "index-text/document_origin_file.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

const std::string kSample = SAMPLE_DIR;

// An index of the sample collection in ROOT/index (built from ROOT/work);
// `extra` are tarnix options ("--shard-size", "--split-hyphens").
class SampleIndex {
 public:
  // tarnix runs inside ROOT/work, so "../index" and "../weights.txt" both land in ROOT. A failed
  // build is reported without stopping the test, since the fatal gtest assertions cannot be used
  // in a constructor.
  explicit SampleIndex(const std::vector<std::string>& extra) {
    makeDir(dir_.file("work"));
    std::vector<std::string> arguments = {"--trace", "../index"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {kSample + "/collection", "none", kSample + "/stopwords.txt",
                                       "../weights.txt"});
    const RunResult tarnix = runIn(dir_.file("work"), programPath("tarnix"), arguments);
    EXPECT_EQ(tarnix.status, 0) << tarnix.err;
  }
  std::string directory() const { return dir_.file("index"); }

 private:
  ScratchDir dir_;
};

// Objects of their own, so that their folders go when the program ends.
const SampleIndex& single() {
  static const SampleIndex index({});
  return index;
}

const SampleIndex& sharded() {
  static const SampleIndex index({"--shard-size", "8"});
  return index;
}

TEST(LoadedIndexTest, OptionsChooseWhatIsLoaded) {
  struct Case {
    const char* name;
    bool shards;
    bool rank;
    bool feedback;
    bool indexStopwords;
    bool ranker, rows, sharded;  // expected
  };
  // With "no rank", feedback is asked for yet rows stay null, because the constructor returns
  // before it builds the ranker or the rows. With "shards, no rank" the sharded ranker is still
  // there, since it is created before that return.
  const Case kCases[] = {
      {"rank", false, true, false, false, true, false, false},
      {"no rank", false, false, true, false, false, false, false},
      {"feedback", false, true, true, true, true, true, false},
      {"shards", true, true, false, true, false, false, true},
      {"shards, no rank", true, false, false, false, false, false, true},
  };
  for (const Case& c : kCases) {
    LoadedIndex::Options options;
    options.rank = c.rank;
    options.feedback = c.feedback;
    options.indexStopwords = c.indexStopwords;
    options.keepShards = c.shards;
    const LoadedIndex index((c.shards ? sharded() : single()).directory(), options);
    EXPECT_EQ(index.ranker() != nullptr, c.ranker) << c.name;
    EXPECT_EQ(index.rows() != nullptr, c.rows) << c.name;
    EXPECT_EQ(index.sharded() != nullptr, c.sharded) << c.name;
    EXPECT_EQ(LoadedIndex::isSharded(index.directory().root()), c.shards) << c.name;
    // Without the option the table stays empty, so finding "the" shows that it was read.
    EXPECT_EQ(index.stopwords().contains("the"), c.indexStopwords) << c.name;
    EXPECT_GT(index.vocabulary().recordCount(), 0) << c.name;
    EXPECT_FALSE(index.analysis().splitHyphens) << c.name;
  }
}

TEST(LoadedIndexTest, ShardsMeasureTheCollectionOfOneIndex) {
  const LoadedIndex whole(single().directory(), LoadedIndex::Options());
  const LoadedIndex cut(sharded().directory(), LoadedIndex::Options());
  // The sharded index is built with --shard-size 8, so a larger collection is needed for the
  // comparison to mean something.
  ASSERT_GT(whole.documentCount(), 8);
  EXPECT_EQ(cut.documentCount(), whole.documentCount());
  // Exact equality holds because the load does the same steps: the logarithm in double, then one
  // narrowing to float.
  EXPECT_EQ(whole.logDocumentCount(),
            static_cast<float>(std::log(static_cast<double>(whole.documentCount()))));
  EXPECT_EQ(cut.logDocumentCount(), whole.logDocumentCount());
  // Docnos are the base names of the document paths.
  EXPECT_EQ(whole.documentName(0).find('/'), std::string::npos);
  EXPECT_FALSE(whole.documentName(0).empty());
}

TEST(LoadedIndexTest, RefusalsKeepTheirMessages) {
  LoadedIndex::Options feedback;
  feedback.feedback = true;
  // Ranking is left on here, but the refusal does not depend on it: the constructor checks
  // feedback right after the vocabulary is read, before it creates the sharded ranker.
  expectFatal([&] { LoadedIndex index(sharded().directory(), feedback); }, ConsoleStream::kStderr,
              "Error: --feedback needs an index of one document index, not of shards\n", 1);

  // A copy of the single index without its stopword table.
  ScratchDir dir;
  const std::string copy = dir.file("index");
  makeDir(copy + "/docs");
  // These three files are enough to get past loadSingle, which runs before the stopword table is
  // opened. The model is among them because the postings file is not copied. Neither a build
  // identity nor a shard manifest is copied, so the directory is taken for a single document
  // index.
  for (const char* name : {kVocabularyFile, kDocumentIndexFile, kModelFile}) {
    writeFile(copy + "/docs/" + name, readFile(single().directory() + "/docs/" + name));
  }
  LoadedIndex::Options stopwords;
  stopwords.indexStopwords = true;
  // Unlike the feedback refusal, this message goes to standard output.
  expectFatal([&] { LoadedIndex index(copy, stopwords); }, ConsoleStream::kStdout,
              "error open file:" + copy + "/docs/hashed.dat\n", 1);
}

// The lexicon file is the vocabulary while it belongs to the vocabulary
// file; one made from another vocabulary file is passed by, a damaged one
// refused.
TEST(LoadedIndexTest, MapsTheLexiconOnlyWhileItBelongsToTheVocabulary) {
  // A copy of the single index without its build record, so each file can
  // be changed on its own.
  ScratchDir dir;
  const std::string copy = dir.file("index");
  makeDir(copy + "/docs");
  for (const char* name :
       {kVocabularyFile, kLexiconFile, kDocumentIndexFile, kModelFile, kPostingsFile}) {
    writeFile(copy + "/docs/" + name, readFile(single().directory() + "/docs/" + name));
  }
  const std::string vocabulary = readFile(copy + "/docs/" + kVocabularyFile);
  const std::string lexicon = readFile(copy + "/docs/" + kLexiconFile);
  const std::string firstKey = vocabulary.substr(0, vocabulary.find(' '));
  {
    const LoadedIndex index(copy, LoadedIndex::Options());
    ASSERT_NE(index.vocabulary().findTerm(firstKey), nullptr);
    EXPECT_EQ(index.vocabulary().findTerm("zzznotaterm"), nullptr);
  }
  // A term added to the vocabulary file: the lexicon no longer belongs, and
  // the text gives the new term.
  writeFile(copy + "/docs/" + kVocabularyFile, vocabulary + "zzznotaterm 999999 1 0 1 0 0 1 0.5\n");
  {
    const LoadedIndex index(copy, LoadedIndex::Options());
    EXPECT_NE(index.vocabulary().findTerm("zzznotaterm"), nullptr);
  }
  // A damaged lexicon of the same vocabulary is refused.
  writeFile(copy + "/docs/" + kVocabularyFile, vocabulary);
  std::string damaged = lexicon;
  damaged[damaged.size() - 1] ^= 0x20;
  writeFile(copy + "/docs/" + kLexiconFile, damaged);
  const std::string message = [&] {
    try {
      const LoadedIndex index(copy, LoadedIndex::Options());
      for (int32_t id = 0; id < index.vocabulary().recordCount(); ++id) {
        index.vocabulary().recordById(id);
      }
    } catch (const FatalError& error) {
      return wordedMessage(error);
    }
    return std::string();
  }();
  EXPECT_EQ(message.rfind("Error: damaged lexicon file " + copy + "/docs/lexicon: checksum", 0), 0u)
      << message;
}

// -v says once when the vocabulary is read from its text file, and says
// nothing when the lexicon is mapped.
TEST(LoadedIndexTest, VerboseRunsSayWhenTheTextVocabularyIsRead) {
  ScratchDir dir;
  const std::string copy = dir.file("index");
  makeDir(copy + "/docs");
  makeDir(copy + "/queryvectors");
  for (const char* name :
       {kVocabularyFile, kLexiconFile, kDocumentIndexFile, kModelFile, kPostingsFile}) {
    writeFile(copy + "/docs/" + name, readFile(single().directory() + "/docs/" + name));
  }
  makeDir(dir.file("run"));
  makeDir(dir.file("tovrin"));
  ASSERT_EQ(runIn(dir.file("run"), programPath("stopword"), {kSample + "/stopwords.txt"}).status,
            0);
  const std::vector<std::string> arguments = {"-v", kSample + "/queries", copy, "none", "1", "1"};
  const RunResult mapped = runIn(dir.file("run"), programPath("marlet"), arguments);
  EXPECT_EQ(mapped.status, 0) << mapped.err;
  EXPECT_EQ(mapped.err.find("text vocabulary"), std::string::npos) << mapped.err;
  std::remove((copy + "/docs/" + kLexiconFile).c_str());
  const RunResult text = runIn(dir.file("run"), programPath("marlet"), arguments);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, mapped.out);
  const std::string note =
      "marlet: reading the text vocabulary: no lexicon file " + copy + "/docs/lexicon\n";
  const size_t at = text.err.find(note);
  EXPECT_NE(at, std::string::npos) << text.err;
  EXPECT_EQ(text.err.find(note, at + 1), std::string::npos) << text.err;
}

TEST(LoadedIndexTest, ReadsTheAnalysisOfTheIndex) {
  // This test needs an index of its own, as the shared ones are expected to have splitHyphens
  // false. It is declared before the LoadedIndex, so the loaded index is destroyed first, while
  // its directory object still exists.
  const SampleIndex split({"--split-hyphens"});
  const LoadedIndex index(split.directory(), LoadedIndex::Options());
  EXPECT_TRUE(index.analysis().splitHyphens);
}

// A rebuild of an index of shards writes new shard folders beside the old
// ones, swaps in the new DIR/docs, renames the new manifest over the old and
// then removes the old shards. A reader that loads at any of those points
// gets the old index or the new one; between the swap and the rename (one
// rename wide) its first attempt is refused and, the rename made meanwhile,
// its second reads the new index.
TEST(LoadedIndexTest, ARebuildOfShardsIsReadAsTheOldIndexOrTheNewOneAtEveryStep) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  makeDir(dir.file("work"));
  makeDir(dir.file("collection"));
  fs::copy(kSample + "/collection/astronomy", dir.file("collection/astronomy"),
           fs::copy_options::recursive);
  fs::copy(kSample + "/collection/baking", dir.file("collection/baking"),
           fs::copy_options::recursive);
  auto build = [&](const std::string& index) {
    const RunResult tarnix = runIn(dir.file("work"), programPath("tarnix"),
                                   {"--trace", index, "--shard-size", "8", "../collection", "none",
                                    kSample + "/stopwords.txt", "../weights.txt"});
    ASSERT_EQ(tarnix.status, 0) << tarnix.err;
  };
  const std::string old = dir.file("old");
  build("../old");
  fs::copy(kSample + "/collection/railways", dir.file("collection/railways"),
           fs::copy_options::recursive);
  const std::string rebuilt = dir.file("new");
  fs::copy(old, rebuilt, fs::copy_options::recursive);
  build("../new");
  // The rebuild took the next generation's folders and left nothing else.
  EXPECT_TRUE(fs::exists(rebuilt + "/shard-0000-g1/docs/postings"));
  EXPECT_FALSE(fs::exists(rebuilt + "/shard-0000"));
  for (const auto& entry : fs::directory_iterator(rebuilt)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("docs-build.")) << entry.path();
  }
  const int32_t oldCount = LoadedIndex(old, {}).documentCount();
  const int32_t newCount = LoadedIndex(rebuilt, {}).documentCount();
  ASSERT_NE(oldCount, newCount);

  auto copyShards = [&](const std::string& from, const std::string& to, bool newer) {
    for (const auto& entry : fs::directory_iterator(from)) {
      const std::string name = entry.path().filename();
      if (name.starts_with("shard-") && (name.find("-g") != std::string::npos) == newer) {
        fs::copy(entry.path(), fs::path(to) / name, fs::copy_options::recursive);
      }
    }
  };
  // The new shards written: the old index.
  const std::string step = dir.file("step");
  fs::copy(old, step, fs::copy_options::recursive);
  copyShards(rebuilt, step, true);
  EXPECT_EQ(LoadedIndex(step, {}).documentCount(), oldCount);
  // The new DIR/docs swapped in beside the old manifest: refused while it
  // stays so; read as the new index when the manifest's rename comes during
  // the first attempt.
  fs::remove_all(step + "/docs");
  fs::copy(rebuilt + "/docs", step + "/docs", fs::copy_options::recursive);
  try {
    LoadedIndex index(step, {});
    ADD_FAILURE() << "a new docs folder beside the old manifest was read";
  } catch (const FatalError& error) {
    EXPECT_NE(wordedMessage(error).find("is incomplete or mixed"), std::string::npos)
        << wordedMessage(error);
  }
  LoadedIndex::Options renamed;
  int failures = 0;
  renamed.afterFailedLoad = [&] {
    ++failures;
    fs::copy_file(rebuilt + "/shards", step + "/shards", fs::copy_options::overwrite_existing);
  };
  EXPECT_EQ(LoadedIndex(step, renamed).documentCount(), newCount);
  EXPECT_EQ(failures, 1);
  // The manifest renamed, the old shards not yet removed: the new index.
  EXPECT_EQ(LoadedIndex(step, {}).documentCount(), newCount);

  // A reader that loaded the old shards ranks them, all the same, after the
  // rebuild has put the new index in place and removed the old folders.
  const std::string reader = dir.file("reader");
  fs::copy(old, reader, fs::copy_options::recursive);
  auto rankAll = [](LoadedIndex& index) {
    SparseVector vector;
    for (int32_t term = 0; term < 40; ++term) vector.addAndSelect(term, false).weight = 1.0f;
    index.sharded()->addQuery("q", vector, {});
    return index.sharded()->runLines(10, false, Bm25Parameters());
  };
  std::string expected;
  {
    LoadedIndex index(old, {});
    ASSERT_TRUE(index.sharded()->filesPinned());
    expected = rankAll(index);
  }
  ASSERT_FALSE(expected.empty());
  LoadedIndex index(reader, {});
  fs::remove_all(reader + "/docs");
  fs::copy(rebuilt + "/docs", reader + "/docs", fs::copy_options::recursive);
  fs::copy_file(rebuilt + "/shards", reader + "/shards", fs::copy_options::overwrite_existing);
  copyShards(rebuilt, reader, true);
  for (const char* folder : {"shard-0000", "shard-0001", "shard-0002"}) {
    fs::remove_all(IndexDirectory::join(reader, folder));
  }
  EXPECT_EQ(rankAll(index), expected);
  index.checkUnchanged();
}

// After the load, the record must still be the file the load read: a record
// renamed over it that records the same build passes (a rebuild of the same
// text), one of another build is refused, and so is a listed file that no
// longer has its size.
TEST(LoadedIndexTest, TheRecordIsCheckedOnceLoadedWithoutReadingTheIndexAgain) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  const std::string index = dir.file("index");
  fs::copy(single().directory(), index, fs::copy_options::recursive);
  const std::string record = index + "/docs/build";
  const std::string bytes = readFile(record);
  const LoadedIndex loaded(index, {});
  ASSERT_NE(loaded.build(), nullptr);
  EXPECT_EQ(loaded.manifest(), nullptr);
  loaded.checkUnchanged();

  writeFile(record + ".new", bytes);
  fs::rename(record + ".new", record);
  loaded.checkUnchanged();

  std::string other = bytes;
  other.replace(other.find("build ") + 6, 4, other.substr(6, 4) == "0000" ? "1111" : "0000");
  writeFile(record + ".new", other);
  fs::rename(record + ".new", record);
  expectFatal([&] { loaded.checkUnchanged(); }, ConsoleStream::kStderr,
              detailProgramName() + ": the index in '" + index +
                  "' is incomplete or mixed (tarnix replaced it while it was read); run tarnix "
                  "again\n",
              1);

  writeFile(record + ".new", bytes);
  fs::rename(record + ".new", record);
  loaded.checkUnchanged();
  const std::string table = index + "/docs/hashed.dat";
  const std::string stopwords = readFile(table);
  writeFile(table, stopwords + "x");
  expectFatal([&] { loaded.checkUnchanged(); }, ConsoleStream::kStderr,
              detailProgramName() + ": the index in '" + index +
                  "' is incomplete or mixed (docs/hashed.dat has " +
                  std::to_string(stopwords.size() + 1) + " bytes, build " + loaded.build()->id +
                  " wrote " + std::to_string(stopwords.size()) + "); run tarnix again\n",
              1);
}

// Each shard's records file is opened with the index and read, checked by
// its bytes, when a document of its shard is first asked for: opening costs
// the same for any number of shards. One of the same size but other bytes
// is refused then, and again each time it is asked for, while the other
// shards' documents are found; one renamed over it after the open is not
// what is read.
TEST(LoadedIndexTest, RecordsFilesAreReadWhenADocumentOfTheirShardIsFirstAskedFor) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  makeDir(dir.file("work"));
  makeDir(dir.file("collection"));
  writeFile(dir.file("collection/passages.tsv"),
            "p1\tretrieval of passages\np2\tranking of passages\n"
            "p3\tretrieval again\np4\tpassages once more\n");
  const RunResult tarnix =
      runIn(dir.file("work"), programPath("tarnix"),
            {"--format", "tsv", "--shard-size", "2", "--trace", "../index", "../collection", "none",
             kSample + "/stopwords.txt", "../weights.txt"});
  ASSERT_EQ(tarnix.status, 0) << tarnix.err;
  const std::string index = dir.file("index");
  const std::string records = index + "/shard-0001/docs/records";
  ASSERT_TRUE(fs::exists(records));
  std::string changed = readFile(records);
  changed.back() = static_cast<char>(changed.back() ^ 1);

  LoadedIndex::Options options;
  options.documentOrigins = true;
  options.keepShards = true;
  // The files of a table's documents, in slot order.
  auto filesOf = [](const DocumentOriginTable& table) {
    std::vector<std::string> files;
    table.forEach([&](int32_t, const DocumentOrigin& origin) { files.push_back(origin.file); });
    return files;
  };
  const std::string file = "../collection/passages.tsv";
  const LoadedIndex before(index, options);
  ASSERT_EQ(before.docsFolders().size(), 2u);
  // Without a descriptor to spare for the second records file, the index is
  // opened all the same and that file is read by its path when first asked
  // for. Only the load runs short of descriptors (without ranking, which
  // needs none once the shards' files are open).
  {
    // The two lowest free descriptors: the limit lets the first be taken
    // and not the second.
    const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int second = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    ::close(first);
    ::close(second);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(second);
    LoadedIndex::Options origins;
    origins.rank = false;
    origins.documentOrigins = true;
    std::optional<LoadedIndex> scarce;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    scarce.emplace(index, origins);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(filesOf(scarce->documentOrigins(1)), std::vector<std::string>(2, file));
    EXPECT_EQ(filesOf(scarce->documentOrigins(0)), std::vector<std::string>(2, file));
  }
  // Asked for on several threads at once, each folder's table is read once:
  // every thread gets the same one.
  {
    const LoadedIndex shared(index, options);
    std::vector<const DocumentOriginTable*> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
      threads.emplace_back([&, t] { seen[t] = &shared.documentOrigins(t % 2); });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < seen.size(); ++t) EXPECT_EQ(seen[t], &shared.documentOrigins(t % 2));
  }
  // Other bytes renamed over the file after the open: the open file is read.
  writeFile(records + ".new", changed);
  fs::rename(records + ".new", records);
  for (size_t shard : {0u, 1u}) {
    EXPECT_EQ(filesOf(before.documentOrigins(shard)), std::vector<std::string>(2, file)) << shard;
  }

  // Opened with the other bytes in place: refused when first read, not at
  // open.
  const LoadedIndex after(index, options);
  ASSERT_NE(after.build(), nullptr);
  EXPECT_EQ(filesOf(after.documentOrigins(0)), std::vector<std::string>(2, file));
  for (int ask = 0; ask < 2; ++ask) {
    expectFatal([&] { after.documentOrigins(1); }, ConsoleStream::kStderr,
                detailProgramName() + ": the index in '" + index +
                    "' is incomplete or mixed (shard-0001/docs/records is not the file build " +
                    after.build()->id + " wrote); run tarnix again\n",
                1);
  }
}

}  // namespace

}  // namespace toolchain
