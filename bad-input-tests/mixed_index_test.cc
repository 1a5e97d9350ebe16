// An index directory whose files are not all those of one build (a rebuild
// that failed or was killed part way, files copied in from another index):
// tarnix records each build in DIR/docs/build, and marlet and search refuse
// an index whose files do not match it, with one line that says which file.
// An index without the record (built before tarnix wrote it) is read as
// ever. A binary file (postings, lexicon) carries the id of its build, which
// the readers compare at open: a file of another build is refused whatever
// its size, also where the record checks only sizes; it stands in for
// the text file it was made from, which the readers then do not open.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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

// An index whose build record names another id than its binary files (the
// record of a build before the id was the text's, or binary files written
// again) is refused; tarnix --postings-only writes the binary files and the
// record again, and the index then ranks as it did; one whose text files are
// not the record's is refused by it.
TEST(MixedIndexTest, PostingsOnlyWritesTheBinaryFilesAndTheRecordOfTheText) {
  PipelineSandbox sandbox;
  sandbox.writeStandardCollection();
  sandbox.writeStandardQueries();
  build(sandbox, {});
  const MarletOutcome before = sandbox.runMarlet({"--rank", "5"});
  ASSERT_EQ(before.run.status, 0) << before.run.err;
  std::string record = sandbox.read("trace/docs/build");
  ASSERT_TRUE(record.starts_with("build "));
  record.replace(6, 16, "0123456789abcdef");
  sandbox.write("trace/docs/build", record);
  const MarletOutcome refused = sandbox.runMarlet({"--rank", "5"});
  EXPECT_EQ(refused.run.status, 1);
  EXPECT_TRUE(refused.run.err.starts_with("Error: ")) << refused.run.err;
  EXPECT_NE(refused.run.err.find("belongs to another build of the index"), std::string::npos)
      << refused.run.err;

  const RunResult again = sandbox.run("tarnix", {"--postings-only", "../trace"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(sandbox.read("trace/docs/build").starts_with("build 0123456789abcdef"));
  const MarletOutcome after = sandbox.runMarlet({"--rank", "5"});
  EXPECT_EQ(after.run.status, 0) << after.run.err;
  EXPECT_EQ(after.run.err, "");
  EXPECT_EQ(after.results, before.results);

  sandbox.write("trace/docs/model", sandbox.read("trace/docs/model") + "\n");
  const RunResult mixed = sandbox.run("tarnix", {"--postings-only", "../trace"});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_TRUE(mixed.err.starts_with(
      "tarnix: the index in '../trace' is incomplete or mixed (docs/model is not the file build "))
      << mixed.err;
}

// A collection of `documents` documents of 30 words each, every word in one
// document only, so that the binary files pass the size up to which the
// record checks files by their bytes. With `other`, the first words of
// documents 300 and 700 trade places and the first word of document 500 ends
// in another letter: the text keeps its size, the model, the vocabulary and
// the binary files keep theirs, and two rows and one term differ.
void writeWideCollection(const PipelineSandbox& sandbox, int documents, bool other) {
  constexpr std::string_view kLetters = "bcdfghjklmnpqrtvwxz";
  auto wordOf = [&](uint64_t number) {
    // A bijection of the numbers below 19^6 spreads the words over it.
    uint64_t value = (number * 7919 + 13) % 47045881;
    std::string word;
    for (int i = 0; i < 6; ++i) {
      word.push_back(kLetters[value % kLetters.size()]);
      value /= kLetters.size();
    }
    return word;
  };
  std::vector<std::vector<std::string>> words(static_cast<size_t>(documents));
  for (int d = 0; d < documents; ++d) {
    for (int w = 0; w < 30; ++w) words[d].push_back(wordOf(static_cast<uint64_t>(d) * 30 + w));
  }
  if (other) {
    std::swap(words[300][0], words[700][0]);
    char& last = words[500][0].back();
    last = kLetters[(kLetters.find(last) + 1) % kLetters.size()];
  }
  sandbox.write("stopwords.txt", "the\n");
  for (int d = 0; d < documents; ++d) {
    std::string text;
    for (const std::string& word : words[d]) text += word + " ";
    text.back() = '\n';
    sandbox.write("docs/d" + std::to_string(10000 + d), text);
  }
  sandbox.write("queries/q1", words[300][1] + " " + words[700][1] + "\n");
  sandbox.write("thesaurus.txt", "retriev (0.5) search\n");
}

// Builds A and B (writeWideCollection without and with the swap) and puts
// B's `file` in A: marlet and search refuse the file at open, naming it,
// where they ranked with B's weights before. The files are larger than the
// record checks by their bytes and of the same size, so that only the
// identity tells them apart.
TEST(MixedIndexTest, ABinaryFileOfAnotherBuildIsRefusedAtOpenWhateverItsSize) {
  struct ForeignCase {
    const char* name;
    std::vector<std::string> tarnixOptions;
    std::string file;  // below ../trace
    std::string kind;  // as the message names it
  };
  const std::vector<std::string> kSingle;
  const std::vector<std::string> kShards = {"--shard-size", "900"};
  const ForeignCase kCases[] = {
      {"postings", kSingle, "docs/postings", "postings"},
      {"lexicon", kSingle, "docs/lexicon", "lexicon"},
      {"a shard's postings", kShards, "shard-0000/docs/postings", "postings"},
      {"the lexicon of shards", kShards, "docs/lexicon", "lexicon"},
  };
  for (const ForeignCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox a;
    writeWideCollection(a, 1000, false);
    build(a, c.tarnixOptions);
    PipelineSandbox b;
    writeWideCollection(b, 1000, true);
    build(b, c.tarnixOptions);
    const std::string file = "trace/" + c.file;
    ASSERT_NE(a.read(file), b.read(file));
    ASSERT_EQ(a.read(file).size(), b.read(file).size());
    ASSERT_GT(static_cast<int64_t>(a.read(file).size()), int64_t{1} << 20);
    ASSERT_EQ(a.runMarlet({"--rank", "5"}).run.status, 0);
    copyFrom(a, b, file);

    const MarletOutcome outcome = a.runMarlet({"--rank", "5"});
    const bool haveSearch = fileExists(programPath("search"));
    RunResult search;
    if (haveSearch) search = a.run("search", {"../trace", "galaxies"});
    const std::string start = "Error: " + c.kind + " file ../trace/" + c.file +
                              " belongs to another build of the index (build ";
    for (const auto& [program, run] : {std::pair{"marlet", outcome.run}, {"search", search}}) {
      SCOPED_TRACE(program);
      if (std::string(program) == "search" && !haveSearch) continue;
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
      EXPECT_NE(run.err.find("tarnix --postings-only DIR writes the " + c.kind + " file again"),
                std::string::npos)
          << run.err;
    }
  }
}

// The files below ../trace that a run of `program` with `arguments` opened
// (as strace saw its successful openat calls), each with how often; none
// when strace cannot trace here (the test then skips).
std::optional<std::map<std::string, int>> indexOpens(const PipelineSandbox& sandbox,
                                                     const std::string& program,
                                                     const std::vector<std::string>& arguments) {
  std::vector<std::string> traced = {
      "-f", "-e", "trace=openat", "-o", sandbox.path("opens.txt"), programPath(program)};
  traced.insert(traced.end(), arguments.begin(), arguments.end());
  const RunResult run = runIn(sandbox.path("work"), "/usr/bin/strace", traced);
  if (run.status != 0) return std::nullopt;
  std::map<std::string, int> opens;
  const std::string lines = sandbox.read("opens.txt");
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string_view line(lines.data() + start, end - start);
    start = end + 1;
    const size_t quote = line.find("\"../trace/");
    if (quote == std::string_view::npos || line.find("= -1 ") != std::string_view::npos) continue;
    const size_t close = line.find('"', quote + 1);
    ++opens[std::string(line.substr(quote + 1, close - quote - 1))];
  }
  return opens;
}

// The standard collection as one record file of `format` (tsv, jsonl or
// trec) in docs/, in place of its files.
void writeStandardRecords(const PipelineSandbox& sandbox, const std::string& format) {
  sandbox.writeStandardCollection();
  std::string records;
  for (const char* id : {"d1", "d2", "d3"}) {
    std::string text = sandbox.read(std::string("docs/") + id);
    fs::remove(sandbox.path(std::string("docs/") + id));
    text.pop_back();  // the newline
    if (format == "tsv") {
      records += std::string(id) + "\t" + text + "\n";
    } else if (format == "jsonl") {
      records += std::string("{\"id\": \"") + id + "\", \"contents\": \"" + text + "\"}\n";
    } else {
      records += std::string("<DOC>\n<DOCNO>") + id + "</DOCNO>\n" + text + "\n</DOC>\n";
    }
  }
  sandbox.write("docs/collection." + format, records);
}

// The standard collection with a fourth document whose path is longer than
// a docindex slot holds (the index then keeps a long-path file).
void writeStandardCollectionWithALongPath(const PipelineSandbox& sandbox) {
  sandbox.writeStandardCollection();
  sandbox.write("docs/" + std::string(120, 'f') + "/" + std::string(60, 'n'),
                "retrieval of long paths\n");
}

// How the index of a test is made: its collection and tarnix's options.
struct IndexKind {
  const char* name;
  std::vector<std::string> tarnixOptions;
  const char* format;  // the collection's record format; "" for files
  bool longPath = false;
};

// Writes the collection of `kind` and the standard queries, and builds it.
void buildKind(const PipelineSandbox& sandbox, const IndexKind& kind) {
  if (*kind.format != '\0') {
    writeStandardRecords(sandbox, kind.format);
  } else if (kind.longPath) {
    writeStandardCollectionWithALongPath(sandbox);
  } else {
    sandbox.writeStandardCollection();
  }
  sandbox.writeStandardQueries();
  build(sandbox, kind.tarnixOptions);
}

// An index with binary files is opened once per run: each of its files is
// opened at most once, and the text files the binary files stand in for
// (the vocabulary, the models) not at all, by search (words, --json) and by
// marlet --rank, for one document index and for shards, of files and of
// records. search, which shows the documents, opens the record format file
// and every records file exactly once; marlet, which ranks alone, neither.
// The analysis settings of an index that has them, and the long-path files,
// are opened once.
TEST(MixedIndexTest, AnIndexWithBinaryFilesIsOpenedOnceWithoutItsTextFiles) {
  if (!fileExists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  const IndexKind kKinds[] = {
      {"files", {}, ""},
      {"files in shards", {"--shard-size", "2"}, ""},
      {"files with hyphens split", {"--split-hyphens"}, ""},
      {"tsv records", {"--format", "tsv"}, "tsv"},
      {"tsv records in shards", {"--format", "tsv", "--shard-size", "2"}, "tsv"},
      {"jsonl records", {"--format", "jsonl"}, "jsonl"},
      {"trec records in shards", {"--format", "trec", "--shard-size", "2"}, "trec"},
      {"files with a long path", {}, "", true},
      {"files with a long path in shards", {"--shard-size", "2"}, "", true},
  };
  struct Run {
    const char* program;
    std::vector<std::string> arguments;
  };
  const Run kRuns[] = {
      {"search", {"../trace", "retrieval"}},
      {"search", {"--json", "../trace", "thesaurus", "stemming"}},
      {"marlet", {"--rank", "10", "../queries", "../trace", "../thesaurus.txt", "1", "1"}},
  };
  for (const IndexKind& kind : kKinds) {
    PipelineSandbox sandbox;
    const bool records = *kind.format != '\0';
    buildKind(sandbox, kind);
    const bool sharded = fs::exists(sandbox.path("trace/shards"));
    const bool analysed = fs::exists(sandbox.path("trace/docs/analysis"));
    const bool hasPostings = fs::exists(sandbox.path("trace/docs/postings"));
    ASSERT_EQ(records, fs::exists(sandbox.path("trace/docs/recordformat"))) << kind.name;
    for (const Run& run : kRuns) {
      const bool search = std::string(run.program) == "search";
      if (search && !fileExists(programPath("search"))) continue;
      SCOPED_TRACE(std::string(run.program) + " on " + kind.name);
      const std::optional<std::map<std::string, int>> opens =
          indexOpens(sandbox, run.program, run.arguments);
      if (!opens.has_value()) GTEST_SKIP() << "strace cannot trace here";
      EXPECT_EQ(opens->count("../trace/docs/build"), 1u);
      // The manifest of shards; DIR/docs/postings where DIR is a document
      // index itself (one, or the one shard "." of an index whose paths do
      // not all fit a slot).
      EXPECT_EQ(opens->count("../trace/shards"), sharded ? 1u : 0u);
      EXPECT_EQ(opens->count("../trace/docs/postings"), hasPostings ? 1u : 0u);
      EXPECT_EQ(opens->count("../trace/docs/analysis"), analysed ? 1u : 0u);
      EXPECT_EQ(opens->count("../trace/docs/recordformat"), records && search ? 1u : 0u);
      size_t recordsFiles = 0;
      size_t longPathFiles = 0;
      for (const auto& [path, count] : *opens) {
        SCOPED_TRACE(path);
        if (path.find("/queryvectors/") != std::string::npos ||
            path.starts_with("../trace/queryname.txt")) {
          continue;  // marlet's outputs
        }
        EXPECT_EQ(count, 1);
        EXPECT_FALSE(path.ends_with("/vocabulary"));
        EXPECT_FALSE(path.ends_with("/model"));
        if (path.ends_with("/records")) ++recordsFiles;
        if (path.ends_with("/longpaths")) ++longPathFiles;
      }
      EXPECT_EQ(longPathFiles, kind.longPath ? 1u : 0u);
      // One records file per document index, read by search alone.
      EXPECT_EQ(recordsFiles, records && search ? (sharded ? 2u : 1u) : 0u);
    }
  }
}

// The small files the load reads once (the analysis settings, the record
// format, the records and the long-path files) are checked by the bytes it
// read: one of the same size but other bytes is refused by the programs
// that read it, naming it, and marlet, which ranks without the records,
// ranks as on the unchanged index.
TEST(MixedIndexTest, AFileReadOnceIsCheckedByTheBytesRead) {
  struct ChangedCase {
    IndexKind kind;
    std::string file;  // below ../trace
    std::string from;  // bytes of the file replaced by `to`, of the same size
    std::string to;
    bool marletRefuses;
  };
  const ChangedCase kCases[] = {
      {{"analysis", {"--split-hyphens"}, ""},
       "docs/analysis",
       "split-hyphens\n",
       "\nsplit-hyphens",
       true},
      {{"records", {"--format", "tsv"}, "tsv"}, "docs/records", "collection", "collectioN", false},
      {{"record format", {"--format", "tsv"}, "tsv"}, "docs/recordformat", "tsv", "TSV", false},
      {{"long paths", {}, "", true}, "docs/longpaths", "nnnn", "nnnm", true},
      {{"a shard's long paths", {"--shard-size", "2"}, "", true},
       "shard-0001/docs/longpaths",
       "nnnn",
       "nnnm",
       true},
  };
  for (const ChangedCase& c : kCases) {
    SCOPED_TRACE(c.kind.name);
    PipelineSandbox sandbox;
    buildKind(sandbox, c.kind);
    const MarletOutcome expected = sandbox.runMarlet({"--rank", "5"});
    ASSERT_EQ(expected.run.status, 0) << expected.run.err;
    const std::string file = "trace/" + c.file;
    std::string bytes = sandbox.read(file);
    const size_t at = bytes.find(c.from);
    ASSERT_NE(at, std::string::npos) << bytes;
    bytes.replace(at, c.from.size(), c.to);
    sandbox.write(file, bytes);

    const MarletOutcome outcome = sandbox.runMarlet({"--rank", "5"});
    const bool haveSearch = fileExists(programPath("search"));
    RunResult search;
    if (haveSearch) search = sandbox.run("search", {"../trace", "retrieval"});
    for (const auto& [program, run, refuses] :
         {std::tuple{"marlet", outcome.run, c.marletRefuses}, {"search", search, true}}) {
      SCOPED_TRACE(program);
      if (std::string(program) == "search" && !haveSearch) continue;
      if (!refuses) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(outcome.results, expected.results);
        continue;
      }
      const std::string start = std::string(program) +
                                ": the index in '../trace' is incomplete or mixed (" + c.file +
                                " is not the file build ";
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
    }
  }
}

}  // namespace

}  // namespace toolchain
