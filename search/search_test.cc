// End-to-end tests of the search program: its hits against marlet --rank on
// the sample collection, the stdin loop, and the page served over HTTP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/fatal_error.h"
#include "base/markup_text.h"
#include "error-messages/error_messages.h"
#include "index-binary/binary_file_layout.h"
#include "index-binary/lexicon_file.h"
#include "index-binary/lexicon_layout.h"
#include "index-binary/postings_file.h"
#include "index-binary/postings_layout.h"
#include "index-binary/vocabulary_view.h"
#include "index-directory/index_directory.h"
#include "index-model/document_index.h"
#include "retrieval/loaded_index.h"
#include "search-engine/document_text.h"
#include "search-engine/search_engine.h"
#include "search-web/http_request.h"
#include "search-web/search_server.h"
#include "test-support/background_program.h"
#include "test-support/descriptor_limit.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

const std::string kSample = SAMPLE_DIR;

// Hand-made documents beside the sample collection: markup that must show
// as text, and terms in later lines.
const char kScriptDocument[] = "<script>alert(1)</script> rocket launch window\n";
const char kLateDocument[] = "Nothing to see.\nThe rocket engines roared.\n";

// One index for the whole program: the sample collection plus the extra
// documents, under ROOT/index; ROOT/work holds hashed.dat for marlet and
// ROOT/tovrin its results.
class SearchIndex {
 public:
  // With `shardSize` above 0 the index is cut into shards of that many
  // documents.
  explicit SearchIndex(int shardSize = 0) {
    makeDir(dir_.file("work"));
    makeDir(dir_.file("tovrin"));
    writeFile(dir_.file("extra/script.txt"), kScriptDocument);
    writeFile(dir_.file("extra/late.txt"), kLateDocument);
    std::vector<std::string> arguments = {"--trace", "../index"};
    if (shardSize > 0)
      arguments.insert(arguments.end(), {"--shard-size", std::to_string(shardSize)});
    arguments.insert(arguments.end(), {kSample + "/collection", dir_.file("extra"),
                                       kSample + "/stopwords.txt", "../weights.txt"});
    const RunResult tarnix = run("tarnix", arguments);
    EXPECT_EQ(tarnix.status, 0) << tarnix.err;
    const RunResult stopword = run("stopword", {kSample + "/stopwords.txt"});
    EXPECT_EQ(stopword.status, 0) << stopword.err;
  }

  std::string path(const std::string& name) const { return dir_.file(name); }

  RunResult run(const std::string& program, const std::vector<std::string>& arguments) const {
    return runIn(dir_.file("work"), programPath(program), arguments);
  }

  // Objects of their own, so that their folders go when the program ends
  // (each test runs as a program of its own).
  static const SearchIndex& get() {
    static const SearchIndex index;
    return index;
  }

  // The same collection in shards of 8 documents.
  static const SearchIndex& sharded() {
    static const SearchIndex index(8);
    return index;
  }

 private:
  ScratchDir dir_;
};

struct Hit {
  std::string rank;
  std::string score;
  std::string name;  // the base name of the path, as a run line names it
  std::string snippet;
  bool operator==(const Hit& other) const {
    return rank == other.rank && score == other.score && name == other.name;
  }
};

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The lines of `text`, without their newlines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The hits of search's console output: "rank score path", then the snippet
// indented by four blanks.
std::vector<Hit> parseSearch(const std::string& out) {
  std::vector<Hit> hits;
  const std::vector<std::string> all = lines(out);
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    const std::string& line = all[i];
    if (line.empty() || line[0] < '0' || line[0] > '9' || all[i + 1].rfind("    ", 0) != 0)
      continue;
    const size_t first = line.find(' ');
    const size_t second = line.find(' ', first + 1);
    hits.push_back(Hit{line.substr(0, first), line.substr(first + 1, second - first - 1),
                       baseName(line.substr(second + 1)), all[i + 1].substr(4)});
  }
  return hits;
}

// The run lines of marlet's results file, by query id.
std::map<std::string, std::vector<Hit>> parseRun(const std::string& run) {
  std::map<std::string, std::vector<Hit>> queries;
  for (const std::string& line : lines(run)) {
    std::istringstream fields(line);
    std::string qid, q0, docno, rank, score;
    fields >> qid >> q0 >> docno >> rank >> score;
    queries[qid].push_back(Hit{rank, score, docno, ""});
  }
  return queries;
}

// The value of attribute `name` in the element text `element`.
std::string attribute(const std::string& element, const std::string& name) {
  const std::string key = name + "=\"";
  const size_t start = element.find(key);
  if (start == std::string::npos) return "";
  const size_t end = element.find('"', start + key.size());
  return element.substr(start + key.size(), end - start - key.size());
}

TEST(SearchTest, CommandLineMistakes) {
  const std::string usage =
      "Usage: search [--score bm25|lm|dfr] [--weight 1|2|3] [-k N] [--jobs N]\n"
      "              [--feedback [rm3|bo1|default]] [--fb-docs N] [--fb-terms N] [--fb-weight W]\n"
      "              [--fb-coverage C] [--k1 K1] [--b B] [--mu N] [--c C] DIR [word ...]\n"
      "       search --serve [--port P] [--listen ADDR] [options] DIR\n"
      "Try 'search --help'.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{}, usage},
      {{"--serve", "../index", "extra"}, usage},
      {{"-k", "0", "../index", "a"},
       "Error: -k needs a number from 1 to 30011\n"
       "search: -k takes a whole number from 1 to 30011, not '0'\n"},
      {{"--weight", "4", "../index", "a"},
       "Error: --weight needs 1, 2 or 3\n"
       "search: --weight takes a whole number from 1 to 3, not '4'\n"},
      {{"--score", "dot", "../index", "a"}, "Error: --score needs bm25, lm or dfr\n"},
      {{"--port"},
       "Error: --port needs a port number from 0 to 65535\n"
       "search: --port takes a whole number from 0 to 65535, and none was given\n"},
      {{"--feedback", "rm2", "../index", "a"}, "Error: --feedback needs rm3, bo1 or default\n"},
      {{"--score", "lm", "--c", "2", "../index", "a"}, "Error: --c needs --score dfr\n"},
      {{"--fb-docs", "2", "../index", "a"}, "Error: --fb-docs needs --feedback\n"},
      {{"--k1", "2", "../index", "a"}, "Error: --k1 needs --score bm25 or --feedback\n"},
      {{"--fast", "../index"}, "Error: unknown option '--fast'\n" + usage},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const RunResult result = runIn(dir.path(), programPath("search"), c.arguments);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  const RunResult help = runIn(dir.path(), programPath("search"), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, 39), "Usage: search [options] DIR [word ...]\n");
  // An index of an older tarnix, without its stopword table.
  for (const char* file : {"vocabulary", "docindex", "model"}) {
    writeFile(dir.file(std::string("old/docs/") + file),
              readFile(SearchIndex::get().path(std::string("index/docs/") + file)));
  }
  const RunResult old = runIn(dir.path(), programPath("search"), {"old", "rocket"});
  EXPECT_EQ(old.status, 1);
  EXPECT_EQ(old.out, "error open file:old/docs/hashed.dat\n");
  EXPECT_EQ(old.err,
            "search: cannot open 'old/docs/hashed.dat': No such file or directory (tarnix --trace "
            "keeps its stopword table there; index the collection again)\n");
}

// The hits of a served page, in the console's terms; `links` (optional)
// receives each document's link target by base name.
std::vector<Hit> parsePage(const std::string& html, std::map<std::string, std::string>* links) {
  std::vector<Hit> hits;
  for (size_t at = html.find("<li data-rank="); at != std::string::npos;
       at = html.find("<li data-rank=", at + 1)) {
    const std::string item = html.substr(at, html.find("</a>", at) - at);
    const size_t anchor = item.find("<a href=");
    const std::string path = item.substr(item.find('>', anchor) + 1);
    hits.push_back(
        Hit{attribute(item, "data-rank"), attribute(item, "data-score"), baseName(path), ""});
    // The document's link names it by its docno (the base name of its path
    // here) and carries the search, for the way back; read as a browser
    // reads it, "&amp;" as "&".
    std::string href = attribute(item.substr(anchor), "href");
    for (size_t amp = href.find("&amp;"); amp != std::string::npos; amp = href.find("&amp;", amp))
      href.erase(amp + 1, 4);
    EXPECT_EQ(href.substr(0, href.find('?')), "/doc/" + baseName(path));
    if (links != nullptr) (*links)[baseName(path)] = href;
  }
  return hits;
}

const char* const kQueries[] = {"q1", "q2", "q3", "q4", "q5", "q6", "q7"};

struct Setting {
  std::vector<std::string> marletOptions;
  std::vector<std::string> searchOptions;
  const char* weightMethod;
};

// For every sample query, search's hits on `index` equal marlet's run lines
// under each of `settings`.
void expectSameAsMarlet(const SearchIndex& index, const std::vector<Setting>& settings) {
  for (const char* query : kQueries) {
    // marlet on a directory of this one query: a query set of one, as
    // search takes each query.
    const std::string folder = index.path(std::string("one-") + query);
    const std::string text = readFile(kSample + "/queries/" + query);
    writeFile(IndexDirectory::join(folder, query), text);
    for (const Setting& setting : settings) {
      std::vector<std::string> marlet = {"--rank", "1000"};
      marlet.insert(marlet.end(), setting.marletOptions.begin(), setting.marletOptions.end());
      marlet.insert(marlet.end(), {folder, "../index", "none", "1", setting.weightMethod});
      const RunResult ranked = index.run("marlet", marlet);
      ASSERT_EQ(ranked.status, 0) << ranked.err;
      const std::vector<Hit> expected =
          parseRun(readFile(index.path("tovrin/trel-results.txt")))[query];

      std::vector<std::string> search = {"-k", "1000"};
      search.insert(search.end(), setting.searchOptions.begin(), setting.searchOptions.end());
      search.insert(search.end(), {"../index", text});
      const RunResult found = index.run("search", search);
      EXPECT_EQ(found.status, 0) << found.err;
      // q7 holds stopwords only: no line from either.
      EXPECT_EQ(expected.empty(), std::string(query) == "q7");
      EXPECT_EQ(parseSearch(found.out), expected)
          << query << " weight " << setting.weightMethod
          << (setting.searchOptions.empty() ? "" : " " + setting.searchOptions[0]);
    }
  }
}

TEST(SearchTest, SameDocumentsScoresAndOrderAsMarlet) {
  expectSameAsMarlet(
      SearchIndex::get(),
      {
          {{}, {}, "1"},
          {{}, {"--weight", "2"}, "2"},
          {{}, {"--weight", "3"}, "3"},
          {{"--score", "bm25"}, {"--score", "bm25"}, "1"},
          {{"--score", "bm25", "--k1", "0.9", "--b", "0.4"},
           {"--score", "bm25", "--k1", "0.9", "--b", "0.4"},
           "1"},
          {{"--score", "bm25", "--feedback", "rm3"}, {"--score", "bm25", "--feedback", "rm3"}, "1"},
          {{"--feedback", "bo1", "--fb-docs", "3", "--fb-terms", "5", "--fb-weight", "0.7"},
           {"--feedback", "bo1", "--fb-docs", "3", "--fb-terms", "5", "--fb-weight", "0.7"},
           "1"},
          {{"--score", "lm", "--mu", "300"}, {"--score", "lm", "--mu", "300"}, "1"},
          {{"--score", "dfr", "--feedback", "rm3"}, {"--score", "dfr", "--feedback", "rm3"}, "1"},
          {{"--feedback"}, {"--feedback"}, "1"},
      });
}

TEST(SearchTest, ShardedIndexRanksAsMarletDoes) {
  const SearchIndex& index = SearchIndex::sharded();
  ASSERT_TRUE(fileExists(index.path("index/shards")));
  expectSameAsMarlet(index, {
                                {{}, {}, "1"},
                                {{}, {"--weight", "3"}, "3"},
                                {{"--score", "bm25"}, {"--score", "bm25"}, "1"},
                            });
  // The hits' paths and snippets come from the shards' document indexes.
  const RunResult found = index.run("search", {"../index", "rockets"});
  EXPECT_EQ(found.status, 0) << found.err;
  std::map<std::string, std::string> snippets;
  for (const Hit& hit : parseSearch(found.out)) snippets[hit.name] = hit.snippet;
  EXPECT_EQ(snippets["late.txt"], "The [rocket] engines roared.");
  // Feedback needs one document index, as in marlet.
  const RunResult feedback = index.run("search", {"--feedback", "rm3", "../index", "rockets"});
  EXPECT_EQ(feedback.status, 1);
  EXPECT_EQ(feedback.err,
            "Error: --feedback needs an index of one document index, not of shards\n");
  // So do query likelihood and InL2, in marlet and in search.
  for (const char* model : {"lm", "dfr"}) {
    const RunResult scored = index.run("search", {"--score", model, "../index", "rockets"});
    EXPECT_EQ(scored.status, 1);
    EXPECT_EQ(scored.err, "Error: --score " + std::string(model) +
                              " needs an index of one document index, not of shards\n");
    const std::string folder = index.path("one-q1");
    writeFile(folder + "/q1", "rockets\n");
    const RunResult ranked = index.run(
        "marlet", {"--rank", "5", "--score", model, folder, "../index", "none", "1", "1"});
    EXPECT_EQ(ranked.status, 1);
    EXPECT_EQ(ranked.err, scored.err);
  }
}

// A sharded search reads each hit's path from its shard's mapped document
// index (and a path of more than 100 bytes from longpaths); without the
// postings files the paths are read from the text files: the same lines.
TEST(SearchTest, ShardedHitsNameTheSamePathsWithAndWithoutPostingsFiles) {
  ScratchDir dir;
  makeDir(dir.file("work"));
  const std::string longName = std::string(120, 'p') + "-rocket";
  writeFile(dir.file("docs/a-rocket"), "rocket engines and a rocket launch\n");
  writeFile(dir.file("docs/b/" + longName), "the rocket rose over the launch pad\n");
  writeFile(dir.file("docs/c-other"), "nothing about it here\n");
  writeFile(dir.file("docs/d-rocket"), "one rocket\n");
  writeFile(dir.file("stopwords.txt"), "the and a\n");
  const RunResult tarnix = runIn(dir.file("work"), programPath("tarnix"),
                                 {"--trace", "../index", "--shard-size", "2", dir.file("docs"),
                                  "none", dir.file("stopwords.txt"), "../weights.txt"});
  ASSERT_EQ(tarnix.status, 0) << tarnix.err;
  ASSERT_TRUE(fileExists(dir.file("index/shard-0001/docs/postings")));
  const std::vector<std::string> query = {"-k", "10", "../index", "rocket launch"};
  const RunResult mapped = runIn(dir.file("work"), programPath("search"), query);
  ASSERT_EQ(mapped.status, 0) << mapped.err;
  EXPECT_NE(mapped.out.find(dir.file("docs/b/" + longName)), std::string::npos) << mapped.out;
  EXPECT_NE(mapped.out.find(dir.file("docs/d-rocket")), std::string::npos) << mapped.out;
  // The text path: no postings files, and no build record that lists them.
  for (const char* file :
       {"index/docs/build", "index/shard-0000/docs/postings", "index/shard-0001/docs/postings"}) {
    ASSERT_EQ(std::remove(dir.file(file).c_str()), 0) << file;
  }
  const RunResult text = runIn(dir.file("work"), programPath("search"), query);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, mapped.out);
}

// The threads a program started, from a log of strace -f -e
// trace=clone,clone3: each call that makes a thread (CLONE_THREAD) once,
// whether strace shows it whole or interrupted.
int threadsStarted(const std::string& log) {
  std::istringstream lines(log);
  std::string line;
  int threads = 0;
  while (std::getline(lines, line)) {
    if (line.find("CLONE_THREAD") != std::string::npos) ++threads;
  }
  return threads;
}

// Whether this build runs under the thread sanitizer (GCC says it by a
// macro, clang by a feature).
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// With --jobs 1 marlet --rank and search do all their work on the main
// thread, on one document index and on shards alike; the hits are those of
// the default run.
TEST(SearchTest, OneJobStartsNoThreadInMarletOrSearch) {
  if (!fileExists("/usr/bin/strace")) GTEST_SKIP() << "no strace";
  if (kThreadSanitizer) GTEST_SKIP() << "the thread sanitizer starts a thread of its own";
  // The leak checker cannot run in a traced process; the other address
  // sanitizer options stay as the suite set them.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions =
      "ASAN_OPTIONS=" + std::string(asan == nullptr ? "" : std::string(asan) + ":") +
      "detect_leaks=0";
  struct Case {
    const char* label;
    const SearchIndex& index;
  };
  const Case kCases[] = {{"one index", SearchIndex::get()}, {"shards", SearchIndex::sharded()}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string log = c.index.path("clones.log");
    std::vector<std::string> trace = {"-f", "-o", log, "-e", "trace=clone,clone3"};
    trace.insert(trace.end(), {"-E", asanOptions});
    std::vector<std::string> marlet = trace;
    marlet.insert(marlet.end(),
                  {programPath("marlet"), "--jobs", "1", "--rank", "10", kSample + "/queries",
                   "../index", kSample + "/thesaurus.txt", "1", "1"});
    const RunResult ranked = runIn(c.index.path("work"), "/usr/bin/strace", marlet);
    if (ranked.status != 0 && !fileExists(c.index.path("tovrin/trel-results.txt"))) {
      GTEST_SKIP() << "strace cannot trace here: " << ranked.err;
    }
    ASSERT_EQ(ranked.status, 0) << ranked.err;
    EXPECT_EQ(threadsStarted(readFile(log)), 0) << "marlet\n" << readFile(log);
    std::vector<std::string> search = trace;
    search.insert(search.end(),
                  {programPath("search"), "--jobs", "1", "-k", "30", "../index", "rocket launch"});
    const RunResult hits = runIn(c.index.path("work"), "/usr/bin/strace", search);
    ASSERT_EQ(hits.status, 0) << hits.err;
    EXPECT_EQ(threadsStarted(readFile(log)), 0) << "search\n" << readFile(log);
    EXPECT_EQ(hits.out, c.index.run("search", {"-k", "30", "../index", "rocket launch"}).out);
  }
}

TEST(SearchTest, StandardInputLoopAnswersLikeTheCommandLine) {
  const SearchIndex& index = SearchIndex::get();
  std::string input;
  std::string expected;
  for (const char* query : kQueries) {
    std::string text = readFile(kSample + "/queries/" + query);
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    input += text + "\n";
    expected += "query: " + text + "\n" + index.run("search", {"../index", text}).out + "\n";
  }
  // q7, of stopwords only, is said on stderr; the loop goes on.
  const RunResult loop =
      runInWithInput(index.path("work"), programPath("search"), {"../index"}, input);
  EXPECT_EQ(loop.status, 0);
  EXPECT_EQ(loop.out, expected);
  EXPECT_EQ(loop.err,
            "search: the query 'the and of ' has no terms after stopword removal and stemming\n");
  // Snippets read on several threads: the same bytes.
  const RunResult threaded = runInWithInput(index.path("work"), programPath("search"),
                                            {"--jobs", "3", "-k", "30", "../index"}, input);
  const RunResult single =
      runInWithInput(index.path("work"), programPath("search"), {"-k", "30", "../index"}, input);
  EXPECT_EQ(threaded.status, 0);
  EXPECT_EQ(threaded.out, single.out);
}

TEST(SearchTest, SnippetsMarkTheTermAndNeedNoHashedFileInTheWorkingDirectory) {
  const SearchIndex& index = SearchIndex::get();
  // From an empty folder: the stopword table comes from the index.
  ScratchDir elsewhere;
  const RunResult found =
      runIn(elsewhere.path(), programPath("search"), {index.path("index"), "rockets"});
  EXPECT_EQ(found.status, 0) << found.err;
  const std::vector<Hit> hits = parseSearch(found.out);
  ASSERT_EQ(hits.size(), 2u) << found.out;
  std::map<std::string, std::string> snippets;
  for (const Hit& hit : hits) snippets[hit.name] = hit.snippet;
  EXPECT_EQ(snippets["late.txt"], "The [rocket] engines roared.");
  EXPECT_EQ(snippets["script.txt"], "<script>alert(1)</script> [rocket] launch window");

  const RunResult none =
      runIn(elsewhere.path(), programPath("search"), {index.path("index"), "zzzz"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "search: no document matches 'zzzz'\n");
}

TEST(SearchServerTest, ServesTheSameHitsAndOnlyTheIndexDocuments) {
  const SearchIndex& index = SearchIndex::get();
  BackgroundProgram server(index.path("work"), programPath("search"),
                           {"--serve", "--port", "0", "../index"});
  const std::string banner = server.readLine(20000);
  const std::string prefix = "search: serving ../index at http://127.0.0.1:";
  ASSERT_EQ(banner.substr(0, prefix.size()), prefix) << banner;
  ASSERT_EQ(banner.back(), '/') << banner;
  httplib::Client client("127.0.0.1", std::stoi(banner.substr(prefix.size())));
  client.set_read_timeout(20, 0);

  struct Query {
    std::string text;
    std::string params;  // besides q
    std::vector<std::string> options;
  };
  const Query queries[] = {
      {readFile(kSample + "/queries/q1"), "", {}},
      {readFile(kSample + "/queries/q3"), "&score=bm25&k=20", {"--score", "bm25", "-k", "20"}},
      {readFile(kSample + "/queries/q5"), "&weight=3", {"--weight", "3"}},
      {readFile(kSample + "/queries/q2"),
       "&score=bm25&feedback=rm3",
       {"--score", "bm25", "--feedback", "rm3"}},
      {readFile(kSample + "/queries/q4"), "&score=lm", {"--score", "lm"}},
      {readFile(kSample + "/queries/q6"),
       "&score=dfr&feedback=default",
       {"--score", "dfr", "--feedback", "default"}},
  };
  for (const Query& query : queries) {
    const auto answer =
        client.Get("/?q=" + httplib::detail::encode_query_param(query.text) + query.params);
    ASSERT_TRUE(answer) << query.text;
    EXPECT_EQ(answer->status, 200);
    std::vector<std::string> arguments = query.options;
    arguments.insert(arguments.end(), {"../index", query.text});
    const std::vector<Hit> expected = parseSearch(index.run("search", arguments).out);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(parsePage(answer->body, nullptr), expected) << query.text;
    // The page offers feedback (the index is of one document index) and
    // shows the method chosen.
    const bool rm3 = query.params.find("feedback=rm3") != std::string::npos;
    EXPECT_EQ(answer->body.find("<option value=\"rm3\" selected>") != std::string::npos, rm3);
    const bool byDefault = query.params.find("feedback=default") != std::string::npos;
    EXPECT_EQ(answer->body.find("<option value=\"default\" selected>") != std::string::npos,
              byDefault);
    for (const char* score : {"dot", "bm25", "lm", "dfr"}) {
      EXPECT_NE(answer->body.find("<option value=\"" + std::string(score) + "\""),
                std::string::npos);
    }
  }

  // Markup of a document shows as text, in the snippet and on its page.
  const auto page = client.Get("/?q=rocket");
  ASSERT_TRUE(page);
  std::map<std::string, std::string> links;
  parsePage(page->body, &links);
  ASSERT_EQ(links.count("script.txt"), 1u);
  EXPECT_EQ(page->body.find("<script"), std::string::npos);
  EXPECT_NE(page->body.find("&lt;script&gt;alert(1)&lt;/script&gt; <mark>rocket</mark>"),
            std::string::npos);
  const auto document = client.Get(links["script.txt"]);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->status, 200);
  EXPECT_EQ(document->body.find("<script"), std::string::npos);
  EXPECT_NE(
      document->body.find(
          "<pre>&lt;script&gt;alert(1)&lt;/script&gt; <mark>rocket</mark> launch window\n</pre>"),
      std::string::npos);

  // Only numbers of the index's documents are served; no path is.
  for (const char* target :
       {"/doc/30010", "/doc/999999999999", "/doc/-1", "/doc/x", "/etc/passwd",
        "/doc/../../etc/passwd", "/doc/%2e%2e/weights.txt", "/../weights.txt"}) {
    const auto missing = client.Get(target);
    ASSERT_TRUE(missing) << target;
    EXPECT_EQ(missing->status, 404) << target;
  }
  // Requests are bounded, and only local names are answered.
  const auto tooLong = client.Get("/?q=" + std::string(2000, 'a'));
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->status, 400);
  const auto foreign = client.Get("/", {{"Host", "attacker.example"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  server.stop();
}

// A TCP connection to the server from `source` (any address of 127/8, so
// that tests can stand for several clients), written and read byte by byte
// as the test says.
class RawConnection {
 public:
  RawConnection(int port, const char* source = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, source, &address.sin_addr);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection() { close(fd_); }

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // What arrives until the server closes the connection (closed() then
  // says so) or `seconds` pass; stops early once `enough` bytes came.
  std::string receive(int seconds, size_t enough = std::string::npos) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (got.size() < enough) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
      char chunk[4096];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(chunk, static_cast<size_t>(n));
    }
    return got;
  }
  // One whole answer (head and the Content-Length bytes of body).
  std::string receiveAnswer(int seconds, bool head = false) {
    std::string got = receive(seconds, 0);
    while (!closed_) {
      const size_t end = got.find("\r\n\r\n");
      if (end != std::string::npos) {
        const size_t length = got.find("Content-Length: ");
        const size_t body = head ? 0 : std::stoul(got.substr(length + 16));
        if (got.size() >= end + 4 + body) break;
      }
      const std::string more = receive(seconds, 1);
      if (more.empty()) break;
      got += more;
    }
    return got;
  }
  bool closed() const { return closed_; }
  // True when nothing has come and the connection is open.
  bool quiet() const {
    pollfd wait{fd_, POLLIN, 0};
    return poll(&wait, 1, 0) == 0;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// The status code of an answer's first line, or 0.
int statusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

bool hasSafetyHeaders(const std::string& answer) {
  const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
  return head.find("\r\nContent-Security-Policy: default-src 'none';") != std::string::npos &&
         head.find("\r\nX-Content-Type-Options: nosniff\r\n") != std::string::npos;
}

// A server on a free port of 127.0.0.1 over the test index.
class ServedIndex {
 public:
  ServedIndex()
      : program_(SearchIndex::get().path("work"), programPath("search"),
                 {"--serve", "--port", "0", "../index"}) {
    const std::string banner = program_.readLine(20000);
    const std::string prefix = "search: serving ../index at http://127.0.0.1:";
    EXPECT_EQ(banner.substr(0, prefix.size()), prefix) << banner;
    if (banner.size() > prefix.size()) port_ = std::stoi(banner.substr(prefix.size()));
  }
  int port() const { return port_; }

 private:
  BackgroundProgram program_;
  int port_ = 0;
};

TEST(SearchServerTest, HostileRequestsGetTheirStatusTheSafetyHeadersAndAClose) {
  ServedIndex server;
  ASSERT_NE(server.port(), 0);
  struct Case {
    std::string request;
    int status;
    bool closes;  // the server closes the connection after the answer
  };
  auto get = [](const std::string& host) {
    return "GET /?q=rocket HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
  };
  const Case cases[] = {
      // Only loopback names, written exactly, are served (no rebound names).
      {get("localhost"), 200, false},
      {get("LocalHost:8080"), 200, false},
      {get("127.0.0.1"), 200, false},
      {get("127.1.2.3:99"), 200, false},
      {get("[::1]:8080"), 200, false},
      {get("127.attacker.example"), 403, false},
      {get("127.0.0.1.attacker.example"), 403, false},
      {get("localhost.attacker.example"), 403, false},
      {get("127.0.0.256"), 403, false},
      {get("127.0.0.01"), 403, false},
      {get("127.0.0.1:80:80"), 403, false},
      {get("attacker.example"), 403, false},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nHost: attacker.example\r\n\r\n", 400, true},
      {"GET / HTTP/1.1\r\n\r\n", 400, true},
      // Heads whose end or whose body's end is in doubt.
      {"GET / HTTP/1.1\nHost: localhost\n\n", 400, true},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\nContent-Length: 9\r\n\r\n", 400,
       true},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 12345678901234567890123\r\n\r\n", 400,
       true},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\nContent-Length: "
       "3\r\n\r\n0\r\n\r\n",
       400, true},
      // Request lines the server cannot read.
      {"HELLO\r\n\r\n", 400, true},
      {"GET /\r\n\r\n", 400, true},
      {"GET http://localhost/ HTTP/1.1\r\nHost: localhost\r\n\r\n", 400, true},
      {"GET / HTTP/2.0\r\nHost: localhost\r\n\r\n", 505, true},
      {"GET / HTTP/1.1\r\nHost: localhost\r\n folded\r\n\r\n", 400, true},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: localhost\r\n\r\n", 414, true},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nX-Big: " + std::string(100000, 'b') + "\r\n\r\n", 431,
       true},
      // Methods other than GET and HEAD.
      {"POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello", 405, true},
      {"PUT /doc/1 HTTP/1.1\r\nHost: localhost\r\n\r\n", 405, false},
      {"DELETE /doc/1 HTTP/1.1\r\nHost: localhost\r\n\r\n", 405, false},
      {"GET /nothing HTTP/1.1\r\nHost: localhost\r\n\r\n", 404, false},
      {"GET / HTTP/1.0\r\nHost: localhost\r\n\r\n", 200, true},
      {"GET / HTTP/1.0\r\n\r\n", 403, true},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", 200, true},
  };
  for (const Case& c : cases) {
    const std::string label = c.request.substr(0, 60);
    RawConnection connection(server.port());
    ASSERT_TRUE(connection.connected());
    connection.send(c.request);
    const std::string answer = connection.receiveAnswer(20);
    EXPECT_EQ(statusOf(answer), c.status) << label;
    EXPECT_TRUE(hasSafetyHeaders(answer)) << label << "\n" << answer.substr(0, 300);
    if (c.status == 405) {
      EXPECT_NE(answer.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos);
    }
    // A closing answer says so and the close follows at once; a kept
    // connection answers the next request.
    EXPECT_EQ(answer.find("\r\nConnection: close\r\n") != std::string::npos, c.closes) << label;
    if (c.closes) {
      connection.receive(20);
      EXPECT_TRUE(connection.closed()) << label;
    } else {
      connection.send(get("localhost"));
      EXPECT_EQ(statusOf(connection.receiveAnswer(20)), 200) << label;
    }
  }
  // HEAD: the headers of GET, no body.
  RawConnection head(server.port());
  head.send("HEAD /?q=rocket HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const std::string headAnswer = head.receiveAnswer(20, true);
  EXPECT_EQ(statusOf(headAnswer), 200);
  EXPECT_EQ(headAnswer.size(), headAnswer.find("\r\n\r\n") + 4);
  // Requests sent back to back on one connection get their answers in turn.
  RawConnection pipelined(server.port());
  pipelined.send(get("localhost") + "GET /nothing HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string both;
  while (both.find("</html>\n") == both.rfind("</html>\n") && !pipelined.closed()) {
    both += pipelined.receive(20, 1);
  }
  EXPECT_EQ(statusOf(both), 200);
  EXPECT_EQ(statusOf(both.substr(both.find("</html>\n") + 8)), 404);
}

TEST(SearchServerTest, SlowClientsDoNotKeepOthersWaiting) {
  ServedIndex server;
  ASSERT_NE(server.port(), 0);
  // Clients from another address that send part of a request, then a
  // header line now and then, and clients that send nothing at all.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.2"));
    ASSERT_TRUE(slow.back()->connected());
    if (i % 2 == 0) slow.back()->send("GET / HTTP/1.1\r\nHost: localhost\r\n");
  }
  // Meanwhile a normal client is answered.
  RawConnection normal(server.port());
  normal.send("GET /?q=rocket HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(statusOf(normal.receiveAnswer(20)), 200);
  // The whole request has a deadline: a client that keeps sending header
  // lines gets 408 and the close, however long it would go on.
  bool timedOut = false;
  for (int second = 0; second < 30 && !timedOut; ++second) {
    slow[0]->send("X-Slow: " + std::to_string(second) + "\r\n");
    const std::string got = slow[0]->receive(1);
    if (!got.empty()) {
      EXPECT_EQ(statusOf(got), 408);
      EXPECT_TRUE(hasSafetyHeaders(got));
      timedOut = true;
    }
  }
  EXPECT_TRUE(timedOut);
  // The idle ones are closed too.
  slow[1]->receive(20);
  EXPECT_TRUE(slow[1]->closed());
}

TEST(SearchServerTest, SlowLocalConnectionsNeverLockOutANormalRequest) {
  // Every local program connects from one address: 400 slow connections
  // from 127.0.0.1, half with part of a request sent, half silent, beside
  // the user's request. This process holds its end of each.
  constexpr int kSlow = 400;
  const DescriptorLimit room(std::max<rlim_t>(DescriptorLimit::current(), rlim_t{2} * kSlow + 200));
  if (DescriptorLimit::current() < rlim_t{kSlow} + 200) GTEST_SKIP() << "too few descriptors";
  // With its descriptors as they are the server holds all of them; with 300
  // it holds fewer, and those that waited longest make room.
  for (const rlim_t serverDescriptors : {rlim_t{0}, rlim_t{300}}) {
    const std::string label = "server descriptors " + std::to_string(serverDescriptors);
    std::unique_ptr<ServedIndex> server;
    {
      // The server inherits the limit in force when it starts.
      std::unique_ptr<DescriptorLimit> lowered;
      if (serverDescriptors > 0) lowered = std::make_unique<DescriptorLimit>(serverDescriptors);
      server = std::make_unique<ServedIndex>();
    }
    ASSERT_NE(server->port(), 0) << label;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kSlow; ++i) {
      slow.push_back(std::make_unique<RawConnection>(server->port()));
      ASSERT_TRUE(slow.back()->connected()) << label << " " << i;
      if (i % 2 == 0) slow.back()->send("GET / HTTP/1.1\r\nHost: localhost\r\n");
    }
    RawConnection normal(server->port());
    normal.send("GET /?q=rocket HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(statusOf(normal.receiveAnswer(20)), 200) << label;
    // The server's 5 seconds for a request are far from over: a connection
    // with anything to read was shed to make room. The shed ones are the
    // first ones, and those with part of a request were told why.
    int shed = 0;
    while (shed < kSlow && !slow[static_cast<size_t>(shed)]->quiet()) ++shed;
    for (int i = 0; i < kSlow; ++i) {
      RawConnection& connection = *slow[static_cast<size_t>(i)];
      if (i >= shed) {
        EXPECT_TRUE(connection.quiet()) << label << " " << i;
        continue;
      }
      const std::string got = connection.receive(20);
      EXPECT_TRUE(connection.closed()) << label << " " << i;
      if (i % 2 == 0) {
        EXPECT_EQ(statusOf(got), 503) << label << " " << i;
        EXPECT_TRUE(hasSafetyHeaders(got)) << label << " " << i;
      }
    }
    if (serverDescriptors == 0) {
      EXPECT_EQ(shed, 0) << label;
    } else {
      EXPECT_GT(shed, kSlow - static_cast<int>(serverDescriptors)) << label;
      EXPECT_LT(shed, kSlow) << label;
    }
  }
}

TEST(SearchServerTest, ASecondServerOnTheSamePortIsRefused) {
  ServedIndex server;
  ASSERT_NE(server.port(), 0);
  const std::string port = std::to_string(server.port());
  const RunResult second =
      SearchIndex::get().run("search", {"--serve", "--port", port, "../index"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err,
            "search: cannot listen on 127.0.0.1:" + port + ": Address already in use\n");
  // The first one still answers.
  RawConnection connection(server.port());
  connection.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(statusOf(connection.receiveAnswer(20)), 200);
}

TEST(SearchTest, RelativeDocumentPathsAreFoundFromTheFolderTarnixRanIn) {
  ScratchDir dir;
  makeDir(dir.file("work"));
  writeFile(dir.file("docs/a.txt"), "The rocket engines roared.\n");
  writeFile(dir.file("docs/b.txt"), "Bread dough rises.\n");
  const RunResult tarnix = runIn(
      dir.file("work"), programPath("tarnix"),
      {"--trace", "../index", "../docs", "none", kSample + "/stopwords.txt", "../weights.txt"});
  ASSERT_EQ(tarnix.status, 0) << tarnix.err;
  EXPECT_EQ(readFile(dir.file("index/docs/origin")), "../work\n");
  // From the folder tarnix ran in, and from another one: the same snippet.
  const RunResult here = runIn(dir.file("work"), programPath("search"), {"../index", "rocket"});
  EXPECT_EQ(here.out, "1 0.57735002 ../docs/a.txt\n    The [rocket] engines roared.\n");
  EXPECT_EQ(here.err, "");
  ScratchDir elsewhere;
  const RunResult there =
      runIn(elsewhere.path(), programPath("search"), {dir.file("index"), "rocket"});
  EXPECT_EQ(there.out, here.out);
  EXPECT_EQ(there.err, "");
  // Documents that cannot be found at all are said once.
  const std::string moved = dir.file("docs-moved");
  ASSERT_EQ(std::rename(dir.file("docs").c_str(), moved.c_str()), 0);
  const RunResult lost =
      runIn(elsewhere.path(), programPath("search"), {dir.file("index"), "rocket"});
  EXPECT_EQ(lost.status, 0);
  EXPECT_EQ(lost.out, "1 0.57735002 ../docs/a.txt\n    \n");
  EXPECT_EQ(lost.err,
            "search: the documents of the index cannot be opened from here (such as "
            "'../docs/a.txt'); tarnix ran in '" +
                dir.file("index") +
                "/../work': run search there, or index again with absolute document paths\n");
}

TEST(SearchTest, QueryWordsAfterTheIndexAreNeverOptionsAndCutWordsAreSaid) {
  const SearchIndex& index = SearchIndex::get();
  const RunResult plain = index.run("search", {"../index", "rocket"});
  const RunResult dashed = index.run("search", {"../index", "rocket", "-k"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  const RunResult ended = index.run("search", {"--", "../index", "rocket"});
  EXPECT_EQ(ended.out, plain.out);
  const RunResult accented =
      index.run("search", {"../index", "rocket", "na\xC3\xAFve", "caf\xC3\xA9"});
  EXPECT_EQ(accented.status, 0);
  EXPECT_EQ(accented.err,
            "search: words with letters outside ASCII are cut: 'na\xC3\xAFve caf\xC3\xA9' "
            "is read as 'na ve caf'\n");
}

TEST(SearchTest, ControlBytesOfNamesAndSnippetsAreShownEscaped) {
  ScratchDir dir;
  makeDir(dir.file("work"));
  writeFile(dir.file("docs/red\x1b[31mname.txt"), "zebrafish \x1b]0;title\x07 swim\n");
  writeFile(dir.file("docs/other.txt"), "Bread dough rises.\n");
  const RunResult tarnix = runIn(
      dir.file("work"), programPath("tarnix"),
      {"--trace", "../index", "../docs", "none", kSample + "/stopwords.txt", "../weights.txt"});
  ASSERT_EQ(tarnix.status, 0) << tarnix.err;
  const RunResult found = runIn(dir.file("work"), programPath("search"), {"../index", "zebrafish"});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(found.out, "1 0.5 ../docs/red\\033[31mname.txt\n    [zebrafish]  ]0;title  swim\n");
}

// A bidi override in a name or a text would show what follows it reversed:
// names show it escaped, titles and snippets as a blank, on the console and
// in the JSON answer.
TEST(SearchTest, BidiControlsAreShownAsControlsAre) {
  ScratchDir dir;
  makeDir(dir.file("work"));
  writeFile(dir.file("docs/evil\u202Etxt.exe"),
            "Zebra\u2067fish\u2069 title\nzebrafish \u202Eswim\n");
  writeFile(dir.file("docs/other.txt"), "Bread dough rises.\n");
  const RunResult tarnix = runIn(
      dir.file("work"), programPath("tarnix"),
      {"--trace", "../index", "../docs", "none", kSample + "/stopwords.txt", "../weights.txt"});
  ASSERT_EQ(tarnix.status, 0) << tarnix.err;
  const RunResult found = runIn(dir.file("work"), programPath("search"), {"../index", "zebrafish"});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out.substr(found.out.find(' ', 2)),
            " ../docs/evil\\342\\200\\256txt.exe\n    [zebrafish]  swim\n");
  const RunResult json =
      runIn(dir.file("work"), programPath("search"), {"--json", "../index", "zebrafish"});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"path\":\"../docs/evil\\u202etxt.exe\",\"title\":\"Zebra fish title\""),
            std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find("\u202E"), std::string::npos);
  EXPECT_EQ(json.out.find("\u2067"), std::string::npos);
}

// A file of `size` bytes that holds `text` at `offset` and zeros (a hole,
// taking no disk) elsewhere: one line of `size` bytes.
void writeSparseFile(const std::string& path, uint64_t size, uint64_t offset,
                     const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(fseeko(file, static_cast<off_t>(offset), SEEK_SET), 0);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

TEST(SearchTest, ADocumentOfOneHugeLineCostsABoundedRead) {
  ScratchDir dir;
  makeDir(dir.file("work"));
  writeFile(dir.file("docs/early.txt"), "rocket launch\n");
  writeFile(dir.file("docs/late.txt"), "rocket engines\n");
  writeFile(dir.file("docs/other.txt"), "Bread dough rises.\n");
  const RunResult tarnix = runIn(
      dir.file("work"), programPath("tarnix"),
      {"--trace", "../index", "../docs", "none", kSample + "/stopwords.txt", "../weights.txt"});
  ASSERT_EQ(tarnix.status, 0) << tarnix.err;
  // Then the documents become lines of 2 GB: one with the term at its start,
  // one with the term at its end, far past what a snippet reads.
  const uint64_t size = uint64_t{2} << 30;
  writeSparseFile(dir.file("docs/early.txt"), size, 0, "rocket launch ");
  writeSparseFile(dir.file("docs/late.txt"), size, size - 20, " rocket engines");
  // The peak memory of search, in kilobytes, as the kernel counted it.
  const char* const kMeasure =
      "import resource, subprocess, sys\n"
      "run = subprocess.run(sys.argv[1:], capture_output=True)\n"
      "sys.stdout.buffer.write(run.stdout)\n"
      "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n";
  const RunResult measured = runIn(dir.file("work"), "/usr/bin/python3",
                                   {"-c", kMeasure, programPath("search"), "../index", "rocket"});
  ASSERT_EQ(measured.status, 0) << measured.err;
  const std::vector<std::string> out = lines(measured.out);
  ASSERT_EQ(out.size(), 5u) << measured.out;
  std::map<std::string, std::string> snippets;
  for (const Hit& hit : parseSearch(measured.out)) snippets[hit.name] = hit.snippet;
  EXPECT_EQ(snippets["early.txt"], "[rocket] launch");
  EXPECT_EQ(snippets["late.txt"], "");  // the first bytes: zeros, shown as blanks
  EXPECT_LT(std::stol(out.back()), 256 * 1024) << "kilobytes";
}

// The same counts and pages from one index and from shards, which rank only
// the best offset + k and count the matches apart.
TEST(SearchTest, HitsAreCountedAndPaged) {
  struct Case {
    const SearchIndex* index;
    std::vector<const char*> scores;
  };
  const std::vector<Case> cases = {{&SearchIndex::get(), {"bm25", "lm", "dfr"}},
                                   {&SearchIndex::sharded(), {"bm25"}}};
  for (const Case& testCase : cases) {
    const SearchIndex& index = *testCase.index;
    SCOPED_TRACE(index.path("index"));
    const std::string query = readFile(kSample + "/queries/q1");
    const std::vector<Hit> all =
        parseSearch(index.run("search", {"-k", "1000", "../index", query}).out);
    ASSERT_GT(all.size(), 4u);
    const RunResult second =
        index.run("search", {"-k", "2", "--offset", "2", "--count", "../index", query});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(lines(second.out).front(), "3-4 of " + std::to_string(all.size()) + " documents");
    EXPECT_EQ(parseSearch(second.out), std::vector<Hit>(all.begin() + 2, all.begin() + 4));
    // Without --count the output is as it was.
    const RunResult plain = index.run("search", {"-k", "2", "../index", query});
    EXPECT_EQ(parseSearch(plain.out), std::vector<Hit>(all.begin(), all.begin() + 2));
    EXPECT_EQ(lines(plain.out).size(), 4u);
    // Every score counts its matches, also one whose ranking skips documents.
    for (const char* score : testCase.scores) {
      const std::vector<Hit> scored =
          parseSearch(index.run("search", {"--score", score, "-k", "1000", "../index", query}).out);
      const RunResult counted =
          index.run("search", {"--score", score, "-k", "2", "--count", "../index", query});
      EXPECT_EQ(lines(counted.out).front(),
                "1-2 of " + std::to_string(scored.size()) + " documents")
          << score;
      EXPECT_EQ(parseSearch(counted.out), std::vector<Hit>(scored.begin(), scored.begin() + 2))
          << score;
      const RunResult json = index.run("search", {"--score", score, "--json", "../index", query});
      EXPECT_NE(json.out.find("\"total\":" + std::to_string(scored.size()) + ","),
                std::string::npos)
          << score << json.out;
    }
    const RunResult beyond = index.run("search", {"--offset", "1000", "../index", query});
    EXPECT_EQ(beyond.out, "");
    EXPECT_NE(beyond.err.find(std::to_string(all.size()) + " documents match"), std::string::npos);
  }
}

TEST(SearchServerTest, PagesFollowEachOtherWithCountLines) {
  ServedIndex server;
  ASSERT_NE(server.port(), 0);
  const SearchIndex& index = SearchIndex::get();
  const std::string query = readFile(kSample + "/queries/q1");
  const std::vector<Hit> all =
      parseSearch(index.run("search", {"-k", "1000", "../index", query}).out);
  httplib::Client client("127.0.0.1", server.port());
  std::string target = "/?q=" + httplib::detail::encode_query_param(query) + "&k=2";
  std::vector<Hit> seen;
  for (int page = 1; page <= 50 && !target.empty(); ++page) {
    const auto answer = client.Get(target);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    const std::vector<Hit> hits = parsePage(answer->body, nullptr);
    ASSERT_FALSE(hits.empty());
    const std::string count = hits.front().rank + "\u2013" + hits.back().rank + " of " +
                              std::to_string(all.size()) + " documents";
    EXPECT_NE(answer->body.find(count), std::string::npos) << count;
    EXPECT_EQ(answer->body.find("rel=\"prev\"") != std::string::npos, page > 1);
    seen.insert(seen.end(), hits.begin(), hits.end());
    const size_t next = answer->body.find("<a rel=\"next\" href=\"");
    target.clear();
    if (next != std::string::npos) {
      const size_t start = next + 20;
      target = answer->body.substr(start, answer->body.find('"', start) - start);
      // The link's text is markup: its ampersands are escaped.
      for (size_t at = target.find("&amp;"); at != std::string::npos; at = target.find("&amp;")) {
        target.replace(at, 5, "&");
      }
    }
  }
  EXPECT_EQ(seen, all);
}

// True when `text` is one valid JSON value, as python3 reads it.
bool isValidJson(const std::string& text) {
  ScratchDir dir;
  return runInWithInput(dir.path(), "/usr/bin/python3",
                        {"-c", "import json, sys; json.load(sys.stdin)"}, text)
             .status == 0;
}

TEST(SearchServerTest, JsonTitlesAndDocumentPagesWithEveryTermMarked) {
  ServedIndex server;
  ASSERT_NE(server.port(), 0);
  const SearchIndex& index = SearchIndex::get();
  httplib::Client client("127.0.0.1", server.port());
  // The console and the server give the same JSON.
  const RunResult console = index.run("search", {"--json", "../index", "rockets"});
  EXPECT_EQ(console.status, 0);
  const auto api = client.Get("/api/search?q=rockets");
  ASSERT_TRUE(api);
  EXPECT_EQ(api->status, 200);
  EXPECT_EQ(api->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(api->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(api->body, console.out);
  EXPECT_TRUE(isValidJson(api->body)) << api->body;
  EXPECT_EQ(api->body.rfind("{\"query\":\"rockets\",\"total\":2,\"offset\":0,\"hits\":[", 0), 0u);
  EXPECT_NE(api->body.find(
                "\"docno\":\"late.txt\",\"path\":\"" + index.path("extra/late.txt") +
                "\",\"title\":\"Nothing to see.\",\"snippet\":\"The rocket engines roared.\"}"),
            std::string::npos)
      << api->body;
  const auto paged = client.Get("/api/search?q=rockets&k=1&page=2");
  ASSERT_TRUE(paged);
  EXPECT_NE(paged->body.find("\"total\":2,\"offset\":1,\"hits\":[{\"rank\":2,"), std::string::npos);
  const auto missing = client.Get("/api/search");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 400);
  EXPECT_TRUE(isValidJson(missing->body));
  // The stdin loop answers a line of JSON per query.
  const RunResult lines = runInWithInput(index.path("work"), programPath("search"),
                                         {"--json", "../index"}, "rockets\nthe\n");
  EXPECT_EQ(lines.out.substr(0, console.out.size()), console.out);
  EXPECT_EQ(lines.out.substr(console.out.size()),
            "{\"query\":\"the\",\"total\":0,\"offset\":0,\"hits\":[]}\n");

  // The page shows each hit's title; a document reached from it marks every
  // occurrence and links back to the results.
  const auto page = client.Get("/?q=rocket%20engines");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<div class=\"title\">Nothing to see.</div>"), std::string::npos);
  std::map<std::string, std::string> links;
  parsePage(page->body, &links);
  std::string link = links["late.txt"];
  for (size_t at = link.find("&amp;"); at != std::string::npos; at = link.find("&amp;"))
    link.replace(at, 5, "&");
  // (sent as it stands: the client library would encode its '+')
  RawConnection raw(server.port());
  raw.send("GET " + link + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const std::string answer = raw.receiveAnswer(20);
  EXPECT_EQ(statusOf(answer), 200);
  const auto document = std::make_unique<httplib::Response>();
  document->body = answer.substr(answer.find("\r\n\r\n") + 4);
  EXPECT_NE(
      document->body.find(
          "<pre>Nothing to see.\nThe <mark>rocket</mark> <mark>engines</mark> roared.\n</pre>"),
      std::string::npos)
      << document->body;
  EXPECT_NE(
      document->body.find(
          "<a rel=\"up\" "
          "href=\"/?q=rocket+engines&amp;score=dot&amp;weight=1&amp;feedback=none&amp;k=10\">"),
      std::string::npos)
      << document->body;
  EXPECT_NE(document->body.find("<h1>Nothing to see.</h1>"), std::string::npos);
}

// Two searches are answered at the same time: each request is held in the
// search hook until the other has reached it too, which only happens when
// the server does not serialise its searches. The wait is bounded so that a
// server that does serialise fails the test instead of hanging it; the
// bound is not what the test measures.
TEST(SearchServerTest, AnswersTwoSearchesAtTheSameTime) {
  const SearchIndex& index = SearchIndex::get();
  const SearchEngine engine(index.path("index"), 1);
  SearchServer server(engine, "index");
  std::mutex mutex;
  std::condition_variable arrived;
  int inside = 0;
  // Set when a search gave up waiting for the other one.
  bool waitedAlone = false;
  server.setSearchHook([&] {
    std::unique_lock<std::mutex> lock(mutex);
    ++inside;
    arrived.notify_all();
    if (!arrived.wait_for(lock, std::chrono::seconds(60), [&] { return inside >= 2; })) {
      waitedAlone = true;
    }
  });
  const int port = server.bind("127.0.0.1", 0);
  std::thread serving([&] { server.serve(); });
  // One request (the page without a query: no search) before the two, so
  // that the server is known to answer.
  {
    httplib::Client first("127.0.0.1", port);
    first.set_read_timeout(120, 0);
    const auto page = first.Get("/");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
  }

  std::vector<std::string> pages(2);
  std::vector<int> statuses(2, 0);
  std::vector<std::thread> clients;
  for (size_t i = 0; i < 2; ++i) {
    clients.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(120, 0);
      const auto answer = client.Get("/?q=rocket");
      if (!answer) return;
      statuses[i] = answer->status;
      pages[i] = answer->body;
    });
  }
  for (std::thread& client : clients) client.join();
  server.stop();
  serving.join();

  EXPECT_FALSE(waitedAlone);
  EXPECT_EQ(inside, 2);
  EXPECT_EQ(statuses, (std::vector<int>{200, 200}));
  // Both got the whole answer: the same page, with the document that holds
  // the term.
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_NE(pages[0].find("script.txt"), std::string::npos);
}

// A search that fails, whatever it throws, is answered: status 500 with the
// safety headers, never a connection closed without a word; a status the
// libraries report is worded on the page by the table the server was given.
// The server goes on answering.
TEST(SearchServerTest, EveryFailureOfAnAnswerIsA500WithTheSafetyHeaders) {
  const SearchIndex& index = SearchIndex::get();
  const SearchEngine engine(index.path("index"), 1);
  SearchServer server(engine, "index");
  server.setStatusWording([](const ErrorStatus& status) { return wordedError("search", status); });
  std::mutex mutex;
  std::function<void()> failure;  // guarded by mutex
  server.setSearchHook([&] {
    std::function<void()> fail;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      fail = failure;
    }
    if (fail) fail();
  });
  const int port = server.bind("127.0.0.1", 0);
  std::thread serving([&] { server.serve(); });
  struct Case {
    const char* name;
    std::function<void()> failure;
    std::string words;  // on the page, "" when the server says only that it failed
  };
  const Case cases[] = {
      {"runtime_error", [] { throw std::runtime_error("broken"); }, ""},
      {"bad_alloc", [] { throw std::bad_alloc(); }, ""},
      {"not an exception", [] { throw 42; }, ""},
      {"status",
       [] {
         failWith({.kind = ErrorKind::kDamagedBinaryFile,
                   .path = "p",
                   .detail = "run tarnix again",
                   .value = "checksum mismatch",
                   .name = "postings"});
       },
       "Damaged postings file p: checksum mismatch (run tarnix again)."},
  };
  for (const Case& c : cases) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      failure = c.failure;
    }
    for (const std::string target : {"/?q=rocket", "/api/search?q=rocket"}) {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(120, 0);
      const auto answer = client.Get(target);
      ASSERT_TRUE(answer) << c.name << " " << target;
      EXPECT_EQ(answer->status, 500) << c.name << " " << target;
      EXPECT_EQ(answer->get_header_value("X-Content-Type-Options"), "nosniff") << c.name;
      EXPECT_EQ(answer->get_header_value("Cache-Control"), "no-store") << c.name;
      EXPECT_TRUE(answer->has_header("Content-Security-Policy")) << c.name;
      if (!c.words.empty() && target == "/?q=rocket") {
        EXPECT_NE(answer->body.find(c.words), std::string::npos) << answer->body;
      }
    }
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    failure = nullptr;
  }
  httplib::Client client("127.0.0.1", port);
  const auto answer = client.Get("/?q=rocket");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  server.stop();
  serving.join();
}

TEST(SearchServerTest, TheQueryLanguageIsTheSameOnTheConsoleAndThePage) {
  ServedIndex server;
  ASSERT_NE(server.port(), 0);
  const SearchIndex& index = SearchIndex::get();
  httplib::Client client("127.0.0.1", server.port());
  struct Case {
    std::string query;
    std::vector<std::string> names;  // the hits' base names, best first
  };
  const Case cases[] = {
      {"telescopes", {"a07-space-telescopes.txt", "a01-telescopes.txt", "a09-observing.txt"}},
      {"telescopes -space", {"a01-telescopes.txt", "a09-observing.txt"}},
      {"telescopes NOT galaxies", {"a09-observing.txt"}},
      {"+mirror telescopes", {"a01-telescopes.txt"}},
      // A phrase: its words side by side, in its order.
      {"\"space telescopes\"", {"a07-space-telescopes.txt"}},
      {"\"telescopes space\"", {}},
      {"telescopes -\"space telescopes\"", {"a01-telescopes.txt", "a09-observing.txt"}},
      // Stopwords ask for nothing.
      {"telescopes +the -of",
       {"a07-space-telescopes.txt", "a01-telescopes.txt", "a09-observing.txt"}},
  };
  for (const Case& c : cases) {
    const RunResult found = index.run("search", {"-k", "100", "../index", c.query});
    EXPECT_EQ(found.status, 0);
    std::vector<std::string> names;
    for (const Hit& hit : parseSearch(found.out)) names.push_back(hit.name);
    EXPECT_EQ(names, c.names) << c.query;
    const auto page = client.Get("/?k=100&q=" + httplib::detail::encode_query_param(c.query));
    ASSERT_TRUE(page);
    EXPECT_EQ(parsePage(page->body, nullptr), parseSearch(found.out)) << c.query;
  }
}

// The DOM headless Chromium builds for `url`, with a profile of its own.
std::string chromiumDom(const std::string& url) {
  ScratchDir profile;
  std::vector<std::string> arguments = {"60",
                                        "/usr/bin/chromium",
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + profile.path()};
  // Chromium refuses to run as root inside its sandbox.
  if (geteuid() == 0) arguments.emplace_back("--no-sandbox");
  arguments.insert(arguments.end(), {"--dump-dom", url});
  return runIn(profile.path(), "/usr/bin/timeout", arguments).out;
}

// The link target `rel` ("next", "up", ...) of a page, as a path.
std::string relLink(const std::string& dom, const std::string& rel) {
  const std::string key = "rel=\"" + rel + "\" href=\"";
  const size_t at = dom.find(key);
  if (at == std::string::npos) return "";
  std::string link = dom.substr(at + key.size(), dom.find('"', at + key.size()) - at - key.size());
  for (size_t amp = link.find("&amp;"); amp != std::string::npos; amp = link.find("&amp;")) {
    link.replace(amp, 5, "&");
  }
  return link;
}

size_t countOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

TEST(SearchServerTest, ABrowserPagesThroughHitsAndBack) {
  if (access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  ServedIndex server;
  ASSERT_NE(server.port(), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string first = chromiumDom(base + "/?q=telescopes+galaxies&k=2");
  ASSERT_NE(first.find("<p class=\"note count\">1\u20132 of 5 documents</p>"), std::string::npos)
      << first;
  // Every term of a snippet is marked.
  EXPECT_NE(
      first.find(
          "Space <mark>Telescope</mark> has observed distant <mark>galaxies</mark> since 1990, "
          "and infrared <mark>telescopes</mark>"),
      std::string::npos);
  EXPECT_NE(first.find("<div class=\"title\">Space telescopes orbit above the atmosphere"),
            std::string::npos);
  // Next, then a hit of the second page.
  const std::string next = relLink(first, "next");
  ASSERT_FALSE(next.empty());
  const std::string second = chromiumDom(base + next);
  EXPECT_NE(second.find("<p class=\"note count\">3\u20134 of 5 documents</p>"), std::string::npos)
      << second;
  EXPECT_EQ(relLink(second, "prev"),
            "/?q=telescopes+galaxies&score=dot&weight=1&feedback=none&k=2");
  const size_t hit = second.find("<a href=\"/doc/");
  ASSERT_NE(hit, std::string::npos);
  std::string link = second.substr(hit + 9, second.find('"', hit + 9) - hit - 9);
  for (size_t amp = link.find("&amp;"); amp != std::string::npos; amp = link.find("&amp;"))
    link.replace(amp, 5, "&");
  const std::string document = chromiumDom(base + link);
  EXPECT_GT(countOf(document, "<mark>"), 0u) << document;
  EXPECT_EQ(countOf(document, "<mark>"), countOf(document, "</mark>"));
  // The way back leads to the page the hit was on.
  EXPECT_EQ(relLink(document, "up"), next);
  EXPECT_NE(document.find("<span class=\"path\">"), std::string::npos);
}

}  // namespace

namespace {

// A record's page shows its text from its file, compressed or not, in one
// index and in shards; the hits name the record ids.
TEST(SearchServerTest, ShowsARecordsTextFromItsFile) {
  for (const char* shardSize : {"auto", "1"}) {
    SCOPED_TRACE(shardSize);
    ScratchDir dir;
    makeDir(dir.file("work"));
    writeFile(dir.file("passages/a.tsv"), "p1\tcomets & rockets\np2\tplain moon dust\n");
    writeFile(dir.file("passages/b.tsv"), "p3\tdust of <b>old</b> comets\n");
    ASSERT_EQ(std::system(("gzip " + dir.file("passages/b.tsv")).c_str()), 0);
    writeFile(dir.file("stop.txt"), "of\n");
    RunResult built = runIn(dir.file("work"), programPath("tarnix"),
                            {"--format", "tsv", "--shard-size", shardSize, "--trace", "../index",
                             "../passages", "none", "../stop.txt", "../weights.txt"});
    ASSERT_EQ(built.status, 0) << built.err;
    BackgroundProgram server(dir.file("work"), programPath("search"),
                             {"--serve", "--port", "0", "../index"});
    const std::string banner = server.readLine(20000);
    const std::string prefix = "search: serving ../index at http://127.0.0.1:";
    ASSERT_EQ(banner.substr(0, prefix.size()), prefix) << banner;
    httplib::Client client("127.0.0.1", std::stoi(banner.substr(prefix.size())));
    client.set_read_timeout(20, 0);
    const auto page = client.Get("/?q=comets");
    ASSERT_TRUE(page);
    std::map<std::string, std::string> links;
    parsePage(page->body, &links);
    ASSERT_EQ(links.count("p1"), 1u) << page->body;
    ASSERT_EQ(links.count("p3"), 1u) << page->body;
    // The snippet comes from the record's text (not its id), the term marked.
    EXPECT_NE(page->body.find("<div class=\"snippet\"><mark>comets</mark> &amp; rockets</div>"),
              std::string::npos)
        << page->body;
    // So does its title, and a compressed file's record has one too.
    EXPECT_NE(page->body.find("<div class=\"title\">comets &amp; rockets</div>"), std::string::npos)
        << page->body;
    EXPECT_NE(page->body.find("<div class=\"title\">dust of &lt;b&gt;old&lt;/b&gt; comets</div>"),
              std::string::npos)
        << page->body;
    const auto first = client.Get(links["p1"]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    // The page of a hit marks the query's terms in the record's text.
    EXPECT_NE(first->body.find("<pre><mark>comets</mark> &amp; rockets</pre>"), std::string::npos)
        << first->body;
    const auto compressed = client.Get(links["p3"]);
    ASSERT_TRUE(compressed);
    EXPECT_NE(
        compressed->body.find("<pre>dust of &lt;b&gt;old&lt;/b&gt; <mark>comets</mark></pre>"),
        std::string::npos)
        << compressed->body;
    server.stop();
  }
}

// A server of `index` (its path from ROOT/work) started with `options`, and
// a client of it.
class ServerProgram {
 public:
  ServerProgram(const std::vector<std::string>& options, const std::string& index = "../index")
      : program_(SearchIndex::get().path("work"), programPath("search"),
                 arguments(options, index)) {
    const std::string banner = program_.readLine(20000);
    const std::string prefix = "search: serving " + index + " at http://127.0.0.1:";
    EXPECT_EQ(banner.substr(0, prefix.size()), prefix) << banner;
    if (banner.size() > prefix.size()) port_ = std::stoi(banner.substr(prefix.size()));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(20, 0);
  }
  int port() const { return port_; }
  httplib::Client& client() { return *client_; }

 private:
  static std::vector<std::string> arguments(const std::vector<std::string>& options,
                                            const std::string& index) {
    std::vector<std::string> all = {"--serve", "--port", "0"};
    all.insert(all.end(), options.begin(), options.end());
    all.push_back(index);
    return all;
  }
  BackgroundProgram program_;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

// Every ranking option of the command line is the page's and the API's
// default: a request without parameters gets the console's hits and
// scores, and the page preselects the command line's choices.
TEST(SearchServerTest, ThePageAndTheApiRankByTheCommandLinesOptions) {
  const SearchIndex& index = SearchIndex::get();
  const std::string query = "rocket engines launch telescope";
  struct Case {
    std::vector<std::string> options;
    const char* score;     // the score the page preselects
    const char* feedback;  // the feedback method it preselects
  };
  const Case cases[] = {
      {{}, "dot", "none"},
      {{"--score", "bm25"}, "bm25", "none"},
      {{"--score", "lm"}, "lm", "none"},
      {{"--score", "dfr"}, "dfr", "none"},
      {{"--weight", "2"}, "dot", "none"},
      {{"--weight", "3", "--score", "bm25"}, "bm25", "none"},
      {{"-k", "3"}, "dot", "none"},
      {{"--feedback"}, "bm25", "default"},
      {{"--feedback", "default", "--fb-docs", "2", "--k1", "0.9"}, "bm25", "default"},
      {{"--feedback", "rm3"}, "dot", "rm3"},
      {{"--score", "bm25", "--feedback", "bo1", "--fb-terms", "5", "--fb-weight", "0.5"},
       "bm25",
       "bo1"},
      {{"--score", "bm25", "--feedback", "rm3", "--fb-coverage", "0.5"}, "bm25", "rm3"},
      {{"--score", "bm25", "--k1", "2", "--b", "0.3"}, "bm25", "none"},
      {{"--score", "lm", "--mu", "1000"}, "lm", "none"},
      {{"--score", "dfr", "--c", "2"}, "dfr", "none"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& option : c.options) label += option + " ";
    SCOPED_TRACE(label);
    ServerProgram server(c.options);
    ASSERT_NE(server.port(), 0);
    std::vector<std::string> console = c.options;
    console.insert(console.end(), {"--json", "../index", query});
    const RunResult json = index.run("search", console);
    ASSERT_EQ(json.status, 0) << json.err;
    const std::string q = httplib::detail::encode_query_param(query);
    const auto api = server.client().Get("/api/search?q=" + q);
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 200);
    EXPECT_EQ(api->body, json.out);

    console.erase(console.end() - 3);  // --json
    const std::vector<Hit> expected = parseSearch(index.run("search", console).out);
    ASSERT_FALSE(expected.empty());
    const auto page = server.client().Get("/?q=" + q);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(parsePage(page->body, nullptr), expected);
    EXPECT_NE(page->body.find("<option value=\"" + std::string(c.score) + "\" selected>"),
              std::string::npos);
    EXPECT_NE(page->body.find("<option value=\"" + std::string(c.feedback) + "\" selected>"),
              std::string::npos);
    // The form sends what it preselects: the same hits again.
    const size_t form = page->body.find("<form");
    const std::string weight =
        c.options.size() >= 2 && c.options[0] == "--weight" ? c.options[1] : "1";
    const std::string k = c.options.size() >= 2 && c.options[0] == "-k" ? c.options[1] : "10";
    std::string sent = "/?q=" + q;
    sent += std::string("&score=") + c.score;
    sent += "&weight=" + weight;
    sent += std::string("&feedback=") + c.feedback;
    sent += "&k=" + k;
    ASSERT_NE(form, std::string::npos);
    const auto again = server.client().Get(sent);
    ASSERT_TRUE(again);
    EXPECT_EQ(parsePage(again->body, nullptr), expected) << sent;
  }
}

// The links of a page (the next page, each document's way back) keep its
// choices where they differ from the server's defaults.
TEST(SearchServerTest, LinksKeepThePagesChoicesWhateverTheDefaults) {
  const SearchIndex& index = SearchIndex::get();
  ServerProgram server({"--score", "bm25", "--weight", "3", "--feedback", "rm3"});
  const std::string query = "rocket engines launch telescope";
  const auto page = server.client().Get("/?q=" + httplib::detail::encode_query_param(query) +
                                        "&score=dot&weight=1&feedback=none&k=2");
  ASSERT_TRUE(page);
  const size_t next = page->body.find("<a rel=\"next\" href=\"");
  ASSERT_NE(next, std::string::npos) << page->body;
  std::string target = page->body.substr(next + 20, page->body.find('"', next + 20) - next - 20);
  for (size_t at = target.find("&amp;"); at != std::string::npos; at = target.find("&amp;", at))
    target.erase(at + 1, 4);
  const auto second = server.client().Get(target);
  ASSERT_TRUE(second);
  EXPECT_EQ(parsePage(second->body, nullptr),
            parseSearch(index.run("search", {"-k", "2", "--offset", "2", "../index", query}).out))
      << target;
}

// The page shows each score to four decimals; its data-score keeps every
// digit, as the console and the JSON do.
TEST(SearchServerTest, ThePageShowsScoresToFourDecimals) {
  ServerProgram server({"--score", "bm25"});
  const auto page = server.client().Get("/?q=rocket+telescope");
  ASSERT_TRUE(page);
  size_t shown = 0;
  for (size_t at = page->body.find("<li data-rank="); at != std::string::npos;
       at = page->body.find("<li data-rank=", at + 1)) {
    const std::string item = page->body.substr(at, page->body.find("</li>", at) - at);
    const std::string full = attribute(item, "data-score");
    const size_t span = item.find("<span class=\"score\">") + 20;
    const std::string text = item.substr(span, item.find("</span>", span) - span);
    std::ostringstream expected;
    expected << std::fixed << std::setprecision(4) << std::stod(full);
    EXPECT_EQ(text, expected.str()) << full;
    EXPECT_GT(full.size(), text.size());
    ++shown;
  }
  EXPECT_GT(shown, 1u);
}

// A request for parameters the server does not know, or values out of
// their range, gets 400 and the reason, on the page and from the API.
TEST(SearchServerTest, ParametersOutOfRangeOrUnknownGet400WithTheReason) {
  const SearchEngine single(SearchIndex::get().path("index"), 1, true);
  const SearchEngine sharded(SearchIndex::sharded().path("index"), 1);
  struct Case {
    const SearchEngine* engine;
    std::string parameters;  // after "q=rocket"
    int status;
    std::string reason;  // in the answer's body ("" for 200)
  };
  const std::string one = "needs an index of one document index, not of shards";
  const Case cases[] = {
      {&single, "&score=bm25&weight=3&k=100&feedback=bo1&page=2", 200, ""},
      {&single, "&score=lm&feedback=default", 200, ""},
      {&sharded, "&score=bm25&feedback=none", 200, ""},
      {&single, "&score=foo", 400, "the parameter score takes dot, bm25, lm or dfr, not 'foo'"},
      {&single, "&score=", 400, "the parameter score takes dot, bm25, lm or dfr, not ''"},
      {&single, "&k=500", 400, "the parameter k takes a whole number from 1 to 100, not '500'"},
      {&single, "&k=0", 400, "the parameter k takes a whole number from 1 to 100, not '0'"},
      {&single, "&k=ten", 400, "the parameter k takes a whole number from 1 to 100, not 'ten'"},
      {&single, "&weight=4", 400, "the parameter weight takes a whole number from 1 to 3, not '4'"},
      {&single, "&page=0", 400, "the parameter page takes a whole number from 1 to 100000"},
      {&single, "&page=100001", 400, "the parameter page takes a whole number from 1 to 100000"},
      {&single, "&feedback=rm2", 400,
       "the parameter feedback takes none, default, rm3 or bo1, not 'rm2'"},
      {&single, "&sc0re=bm25", 400,
       "there is no parameter 'sc0re' (the parameters are q, score, weight, feedback, k and page)"},
      {&sharded, "&score=lm", 400, "score=lm " + one},
      {&sharded, "&score=dfr", 400, "score=dfr " + one},
      {&sharded, "&feedback=rm3", 400, "feedback=rm3 " + one},
  };
  for (const Case& c : cases) {
    SearchServer server(*c.engine, "index");
    for (const char* path : {"/", "/api/search"}) {
      const std::string target = std::string(path) + "?q=rocket" + c.parameters;
      const HttpHeadParse parse =
          parseHttpRequestHead("GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
      ASSERT_EQ(parse.outcome, HttpHeadParse::Outcome::kComplete);
      const HttpAnswer answer = server.answer(parse.request);
      EXPECT_EQ(answer.status, c.status) << target << "\n" << answer.body;
      if (c.reason.empty()) continue;
      // The page says it as a sentence.
      std::string said = c.reason;
      if (std::string(path) == "/") {
        said[0] = static_cast<char>(said[0] - 'a' + 'A');
        for (size_t at = said.find('\''); at != std::string::npos; at = said.find('\'', at))
          said.replace(at, 1, "&#39;");
      }
      EXPECT_NE(answer.body.find(said), std::string::npos) << target << "\n" << answer.body;
    }
  }
}

// A document's page is reached by its docno, the name run lines give it;
// documents that share a docno are linked by their numbers instead, and a
// number still reaches a document whose docno is no other's.
TEST(SearchServerTest, DocumentsAreLinkedByTheirDocno) {
  ScratchDir dir;
  makeDir(dir.file("work"));
  const std::vector<std::pair<std::string, std::string>> files = {
      {"docs/a/readme.txt", "comet tails of ice\n"},
      {"docs/b/readme.txt", "comet dust and rock\n"},
      {"docs/c/42", "comet forty two\n"},
      {"docs/d/a+b c%.txt", "comet with a strange name\n"},
  };
  for (const auto& [path, text] : files) writeFile(dir.file(path), text);
  writeFile(dir.file("stop.txt"), "of\n");
  const RunResult built =
      runIn(dir.file("work"), programPath("tarnix"),
            {"--trace", "../index", dir.file("docs"), "none", "../stop.txt", "../weights.txt"});
  ASSERT_EQ(built.status, 0) << built.err;
  const SearchEngine engine(dir.file("index"), 1);
  SearchServer server(engine, "index");
  auto get = [&](const std::string& target) {
    const HttpHeadParse parse =
        parseHttpRequestHead("GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(parse.outcome, HttpHeadParse::Outcome::kComplete) << target;
    return server.answer(parse.request);
  };
  const HttpAnswer page = get("/?q=comet");
  ASSERT_EQ(page.status, 200);
  std::map<std::string, std::string> links;  // by path
  for (size_t at = page.body.find("<li data-rank="); at != std::string::npos;
       at = page.body.find("<li data-rank=", at + 1)) {
    const std::string item = page.body.substr(at, page.body.find("</a>", at) - at);
    const size_t anchor = item.find("<a href=");
    const std::string href = attribute(item.substr(anchor), "href");
    links[item.substr(item.find('>', anchor) + 1)] = href.substr(0, href.find('?'));
  }
  ASSERT_EQ(links.size(), files.size()) << page.body;
  const int32_t fortyTwo = *engine.documentNamed("42");
  EXPECT_EQ(links[dir.file("docs/c/42")], "/doc/42");
  EXPECT_EQ(links[dir.file("docs/d/a+b c%.txt")], "/doc/a%2Bb_c%25.txt");
  for (const char* shared : {"docs/a/readme.txt", "docs/b/readme.txt"}) {
    const std::string link = links[dir.file(shared)];
    ASSERT_EQ(link.rfind("/doc/", 0), 0u);
    EXPECT_TRUE(std::all_of(link.begin() + 5, link.end(), [](char c) {
      return c >= '0' && c <= '9';
    })) << link;
    EXPECT_NE(link, "/doc/42");
  }
  // Each link leads to its own document.
  for (const auto& [path, link] : links) {
    const HttpAnswer document = get(link);
    EXPECT_EQ(document.status, 200) << link;
    EXPECT_NE(document.body.find("<span class=\"path\">" + escapeMarkup(path) + "</span>"),
              std::string::npos)
        << link << "\n"
        << document.body;
  }
  // The number of a document whose docno is no other's still reaches it,
  // unless it is a docno itself; a shared docno names none of them.
  if (std::to_string(fortyTwo) != "42") {
    EXPECT_NE(get("/doc/" + std::to_string(fortyTwo)).body.find(dir.file("docs/c/42")),
              std::string::npos);
  }
  EXPECT_EQ(get("/doc/readme.txt").status, 404);
  EXPECT_EQ(get("/doc/a+b_c%25.txt").status, 200);
  EXPECT_EQ(get("/doc/nothing.txt").status, 404);
}

// The section of kind `kind` of a postings file's bytes.
binary_file_layout::Section postingsSection(const std::string& bytes,
                                            postings_layout::SectionKind kind) {
  for (uint32_t s = 0; s < postings_layout::kSectionCount; ++s) {
    binary_file_layout::Section section;
    std::memcpy(&section, bytes.data() + sizeof(postings_layout::Header) + s * sizeof(section),
                sizeof(section));
    if (section.kind == static_cast<uint32_t>(kind)) return section;
  }
  return {};
}

// A copy of the index directory `from` at `to` without its build record, so
// that one of its files can be changed on its own.
void copyWithoutBuildRecord(const std::string& from, const std::string& to) {
  ASSERT_EQ(std::system(("cp -r " + from + " " + to).c_str()), 0);
  ASSERT_EQ(std::remove((to + "/docs/build").c_str()), 0);
}

// One term's damaged postings refuse the searches that read them, with the
// reason, and no other: the server starts, answers every other search and
// goes on answering after the refusals.
TEST(SearchServerTest, ADamagedTermRefusesOnlyTheSearchesThatReachIt) {
  const SearchIndex& index = SearchIndex::get();
  ScratchDir dir;
  const std::string copy = dir.file("index");
  copyWithoutBuildRecord(index.path("index"), copy);
  int32_t termId = -1;
  {
    const LoadedIndex loaded(copy, LoadedIndex::Options());
    // The view owns the records it made.
    const VocabularyView vocabulary = loaded.vocabulary();
    const TermRecord* record = vocabulary.findTerm("rocket");
    ASSERT_NE(record, nullptr);
    termId = record->termId;
  }
  std::string bytes = readFile(copy + "/docs/postings");
  {
    const std::unique_ptr<PostingsFile> file = PostingsFile::fromImage(bytes, "p");
    const std::optional<PostingsFile::Term> term = file->findTerm(termId);
    ASSERT_TRUE(term.has_value());
    const binary_file_layout::Section postings =
        postingsSection(bytes, postings_layout::SectionKind::kPostings);
    bytes[postings.offset + term->entry.chunkOffset + term->entry.chunkBytes / 2] ^= 0x10;
  }
  writeFile(copy + "/docs/postings", bytes);

  ServerProgram server({}, copy);
  ASSERT_NE(server.port(), 0);
  const std::string reason = "damaged postings file " + copy + "/docs/postings: checksum mismatch";
  struct Step {
    std::string target;
    int status;
  };
  const Step steps[] = {
      {"/api/search?q=telescope", 200},
      {"/api/search?q=rocket", 500},
      {"/?q=rocket", 500},
      {"/api/search?q=rocket+telescope&score=bm25", 500},
      {"/?q=telescope&score=bm25", 200},
      {"/api/search?q=galaxies&feedback=rm3", 200},
      {"/api/search?q=rocket&feedback=rm3", 500},
      {"/api/search?q=telescope", 200},
  };
  for (const Step& step : steps) {
    const auto answer = server.client().Get(step.target);
    ASSERT_TRUE(answer) << step.target;
    EXPECT_EQ(answer->status, step.status) << step.target << "\n" << answer->body;
    if (step.status == 500) {
      EXPECT_NE(answer->body.find(step.target[1] == 'a' ? reason : "Damaged postings file"),
                std::string::npos)
          << answer->body;
      if (step.target[1] == 'a') {
        EXPECT_TRUE(isValidJson(answer->body)) << answer->body;
      }
    }
  }
  // The console refuses the same search and answers the others.
  const RunResult damaged = runIn(dir.path(), programPath("search"), {copy, "rocket"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.err.find("Error: " + reason), std::string::npos) << damaged.err;
  EXPECT_EQ(runIn(dir.path(), programPath("search"), {"--feedback", copy, "telescope"}).status, 0);
}

// A damaged group of the lexicon file refuses the searches whose terms are
// looked up in it, and no other.
TEST(SearchServerTest, ADamagedLexiconGroupRefusesOnlyTheSearchesThatReachIt) {
  const SearchIndex& index = SearchIndex::get();
  ScratchDir dir;
  const std::string copy = dir.file("index");
  copyWithoutBuildRecord(index.path("index"), copy);
  std::string bytes = readFile(copy + "/docs/lexicon");
  auto section = [&](lexicon_layout::SectionKind kind) {
    binary_file_layout::Section found;
    std::memcpy(&found,
                bytes.data() + sizeof(lexicon_layout::Header) +
                    (static_cast<size_t>(kind) - 1) * sizeof(found),
                sizeof(found));
    return found;
  };
  // A term of the first group and one of the last, each a query of itself.
  const SearchEngine engine(index.path("index"), 1);
  const std::unique_ptr<LexiconFile> lexicon = LexiconFile::fromImage(bytes, "l");
  const uint32_t entries = lexicon->entryCount();
  const uint32_t lastGroup = (entries - 1) / lexicon_layout::kGroupEntries;
  ASSERT_GE(lastGroup, 1u);
  auto queryOf = [&](uint32_t from, uint32_t to) -> std::pair<std::string, uint32_t> {
    for (uint32_t e = from; e < to; ++e) {
      const std::string text(lexicon->record(e).text);
      if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
          engine.queryTerms(text) == std::vector<std::string>{text}) {
        return {text, e};
      }
    }
    return {"", 0};
  };
  const auto [first, firstEntry] = queryOf(0, lexicon_layout::kGroupEntries);
  const auto [last, lastEntry] = queryOf(lastGroup * lexicon_layout::kGroupEntries, entries);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(last.empty());
  lexicon_layout::Entry entry;
  std::memcpy(&entry,
              bytes.data() + section(lexicon_layout::SectionKind::kEntries).offset +
                  size_t{lastEntry} * sizeof(entry),
              sizeof(entry));
  bytes[section(lexicon_layout::SectionKind::kTexts).offset + entry.textOffset] ^= 0x01;
  writeFile(copy + "/docs/lexicon", bytes);

  ServerProgram server({}, copy);
  ASSERT_NE(server.port(), 0);
  std::string both = first;
  both += " " + last;
  const std::string reason = "damaged lexicon file " + copy + "/docs/lexicon: checksum mismatch";
  for (const auto& [query, status] : std::vector<std::pair<std::string, int>>{
           {first, 200}, {last, 500}, {both, 500}, {first, 200}}) {
    const auto answer =
        server.client().Get("/api/search?q=" + httplib::detail::encode_query_param(query));
    ASSERT_TRUE(answer) << query;
    EXPECT_EQ(answer->status, status) << query << "\n" << answer->body;
    if (status == 500) {
      EXPECT_NE(answer->body.find(reason), std::string::npos) << answer->body;
    }
  }
}

// One small collection in every form tarnix reads: files (plain and
// gzip), TREC, JSON lines, TSV, and TSV and JSON lines compressed. Each
// document has an id (a file's name) and a title besides its text.
struct CollectionForm {
  const char* name;
  std::vector<std::string> tarnixOptions;
};

struct FormDocument {
  const char* id;
  const char* title;
  const char* text;
};

const FormDocument kFormDocuments[] = {
    {"d1", "Apple pie", "red apple pie with cinnamon"},
    {"d2", "Ripe fruit", "the apple was red and ripe"},
    {"d3", "Flat plates", "boundary layer flow over a flat plate"},
    {"d4", "Separation", "flow separation near the layer boundary"},
    {"d5", "Fruit bowl", "a red apple and a green pear"},
};

std::string jsonLine(const FormDocument& document) {
  return std::string("{\"id\": \"") + document.id + "\", \"title\": \"" + document.title +
         "\", \"text\": \"" + document.text + " \\u00e9t\\u00e9\"}\n";
}

// Writes the collection in `form` below `folder` (ScratchDir-relative
// names), compressing with `compressor` when given.
void writeForm(const ScratchDir& dir, const std::string& form) {
  std::string trec;
  std::string jsonl;
  std::string tsv;
  for (const FormDocument& document : kFormDocuments) {
    if (form == "files" || form == "files-gz") {
      writeFile(dir.file(std::string("docs/") + document.id),
                std::string(document.title) + "\n" + document.text + " \xC3\xA9t\xC3\xA9\n");
    }
    trec += std::string("<DOC>\n<DOCNO> ") + document.id + " </DOCNO>\n<HEADLINE>\n" +
            document.title + "\n</HEADLINE>\n<TEXT>\n<P>" + document.text +
            " &eacute;t&#233;</P>\n</TEXT>\n</DOC>\n";
    jsonl += jsonLine(document);
    tsv += std::string(document.id) + "\t" + document.text + " \xC3\xA9t\xC3\xA9\n";
  }
  if (form == "trec") writeFile(dir.file("docs/all.trec"), trec);
  if (form == "jsonl" || form == "jsonl-zst") writeFile(dir.file("docs/all.jsonl"), jsonl);
  if (form == "tsv" || form == "tsv-gz") writeFile(dir.file("docs/all.tsv"), tsv);
  std::string compress;
  if (form == "files-gz") compress = "gzip " + dir.file("docs") + "/d*";
  if (form == "tsv-gz") compress = "gzip " + dir.file("docs/all.tsv");
  if (form == "jsonl-zst") compress = "zstd -q --rm " + dir.file("docs/all.jsonl");
  if (!compress.empty()) {
    ASSERT_EQ(std::system(compress.c_str()), 0) << compress;
  }
}

const CollectionForm kForms[] = {
    {"files", {}},
    {"files-gz", {}},
    {"trec", {"--format", "trec"}},
    {"jsonl", {"--format", "jsonl"}},
    {"tsv", {"--format", "tsv"}},
    {"tsv-gz", {"--format", "tsv"}},
    {"jsonl-zst", {"--format", "jsonl"}},
};

// The collection of `form` indexed into ROOT/index (in shards of two with
// `sharded`), run from ROOT/work, where files named like the ids hold the
// words of every phrase asked for: a document's text must never be looked
// for there.
class FormIndex {
 public:
  FormIndex(const CollectionForm& form, bool sharded) {
    makeDir(dir_.file("work"));
    writeForm(dir_, form.name);
    writeFile(dir_.file("stop.txt"), "the\na\nand\nwas\nwith\nover\nnear\n");
    for (const FormDocument& document : kFormDocuments) {
      writeFile(dir_.file(std::string("work/") + document.id), "red apple boundary layer\n");
    }
    std::vector<std::string> arguments = form.tarnixOptions;
    if (sharded) arguments.insert(arguments.end(), {"--shard-size", "2"});
    arguments.insert(arguments.end(),
                     {"--trace", "../index", "../docs", "none", "../stop.txt", "../weights.txt"});
    const RunResult built = runIn(dir_.file("work"), programPath("tarnix"), arguments);
    EXPECT_EQ(built.status, 0) << built.err;
  }

  std::string indexPath() const { return dir_.file("index"); }

  // search's options, the index and the query.
  RunResult search(const std::string& query, const std::vector<std::string>& options = {}) const {
    std::vector<std::string> all = options;
    all.insert(all.end(), {"-k", "100", "../index", query});
    return runIn(dir_.file("work"), programPath("search"), all);
  }

 private:
  ScratchDir dir_;
};

// The hits' names, a compressed file's ".gz" left out, sorted.
std::vector<std::string> hitNames(const std::string& out) {
  std::vector<std::string> names;
  for (const Hit& hit : parseSearch(out)) {
    std::string name = hit.name;
    if (name.ends_with(".gz")) name.resize(name.size() - 3);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SearchFormsTest, TheQueryLanguageFindsTheSameDocumentsInEveryForm) {
  struct Case {
    std::string query;
    std::vector<std::string> hits;
  };
  const Case cases[] = {
      {"\"red apple\"", {"d1", "d5"}}, {"\"layer boundary\"", {"d4"}},
      {"\"boundary layer\"", {"d3"}},  {"flow -\"boundary layer\"", {"d4"}},
      {"apple +pie", {"d1"}},          {"apple -pie", {"d2", "d5"}},
      {"red -\"red apple\"", {"d2"}},
  };
  for (const CollectionForm& form : kForms) {
    for (bool sharded : {false, true}) {
      SCOPED_TRACE(std::string(form.name) + (sharded ? ", sharded" : ""));
      const FormIndex index(form, sharded);
      for (const Case& c : cases) {
        const RunResult found = index.search(c.query);
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_EQ(hitNames(found.out), c.hits) << c.query << "\n" << found.out;
      }
    }
  }
}

// The values of every `"key":"..."` string in a JSON answer, unescaped
// only as far as these tests need (\" and \\).
std::vector<std::string> jsonValues(const std::string& json, const std::string& key) {
  std::vector<std::string> values;
  const std::string opener = "\"" + key + "\":\"";
  for (size_t at = json.find(opener); at != std::string::npos; at = json.find(opener, at)) {
    at += opener.size();
    std::string value;
    while (at < json.size() && json[at] != '"') {
      if (json[at] == '\\' && at + 1 < json.size()) value += json[at++];
      value += json[at++];
    }
    values.push_back(value);
  }
  return values;
}

TEST(SearchFormsTest, TitlesAndSnippetsAreTextInEveryForm) {
  for (const CollectionForm& form : kForms) {
    SCOPED_TRACE(form.name);
    const FormIndex index(form, false);
    const RunResult found = index.search("pear apple", {"--json"});
    ASSERT_EQ(found.status, 0) << found.err;
    const std::vector<std::string> titles = jsonValues(found.out, "title");
    const std::vector<std::string> snippets = jsonValues(found.out, "snippet");
    ASSERT_EQ(titles.size(), 3u) << found.out;
    ASSERT_EQ(snippets.size(), 3u) << found.out;
    // The best hit, d5: its title field where the form has one, else its
    // text's first words.
    const std::string tsvTitle = "a red apple and a green pear \xC3\xA9t\xC3\xA9";
    const bool tsv = std::string(form.name).starts_with("tsv");
    EXPECT_EQ(titles[0], tsv ? tsvTitle : "Fruit bowl");
    EXPECT_EQ(snippets[0], "a red apple and a green pear \xC3\xA9t\xC3\xA9");
    for (const std::string& shown : titles) {
      for (const char* envelope : {"<", ">", "{", "\"", "\\", "&", "\t", "DOC", "d1", "d2", "d5"})
        EXPECT_EQ(shown.find(envelope), std::string::npos) << envelope << " in " << shown;
    }
    for (const std::string& shown : snippets) {
      for (const char* envelope : {"<", ">", "{", "\"", "\\", "&", "\t", "DOC", "d1", "d2", "d5"})
        EXPECT_EQ(shown.find(envelope), std::string::npos) << envelope << " in " << shown;
    }
    // The whole text of every document, as the document page shows it.
    SearchEngine engine(index.indexPath(), 1);
    EXPECT_EQ(engine.locateDocuments(index.indexPath()), "");
    size_t documents = 0;
    for (int32_t document = 0; document < DocumentIndex::kDocumentSlots; ++document) {
      if (engine.documentPath(document).empty()) continue;
      ++documents;
      DocumentText text(engine.documentSource(document));
      ASSERT_TRUE(text.isOpen()) << document;
      std::string all(4096, '\0');
      all.resize(text.read(all.data(), all.size()));
      EXPECT_NE(all.find(" \xC3\xA9t\xC3\xA9"), std::string::npos) << all;
      for (const char* envelope : {"<", ">", "{", "\"", "\\", "&", "\t", "DOC", "d1", "d2", "d5"})
        EXPECT_EQ(all.find(envelope), std::string::npos) << envelope << " in " << all;
    }
    EXPECT_EQ(documents, std::size(kFormDocuments));
  }
}

// The title field named at indexing is what search titles a record with,
// in one index, in shards and in the steps of a shard plan.
TEST(SearchFormsTest, TitleFieldsNamedAtIndexingGiveTheTitles) {
  struct Case {
    const char* file;
    std::string bytes;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"a.jsonl",
       "{\"id\": \"j1\", \"headline\": \"Comet \\u00e9clat\", \"title\": \"no\", \"text\": \"comet "
       "dust\"}\n{\"id\": \"j2\", \"text\": \"moon rock\"}\n",
       {"--format", "jsonl", "--title-field", "headline"}},
      {"a.tsv",
       "j1\tcomet dust\tComet \xC3\xA9"
       "clat\nj2\tmoon rock\tMoon\n",
       {"--format", "tsv", "--title-column", "3"}},
      {"a.trec",
       "<DOC>\n<DOCNO>j1</DOCNO>\n<TI>Comet &eacute;clat</TI>\n<HEADLINE>no</HEADLINE>\n"
       "<TEXT>comet dust</TEXT>\n</DOC>\n<DOC>\n<DOCNO>j2</DOCNO>\n<TEXT>moon "
       "rock</TEXT>\n</DOC>\n",
       {"--format", "trec", "--title-field", "TI"}},
  };
  for (const Case& c : cases) {
    for (const char* shardSize : {"auto", "1"}) {
      SCOPED_TRACE(std::string(c.file) + ", --shard-size " + shardSize);
      ScratchDir dir;
      makeDir(dir.file("work"));
      writeFile(dir.file(std::string("docs/") + c.file), c.bytes);
      writeFile(dir.file("stop.txt"), "the\n");
      std::vector<std::string> arguments = c.options;
      arguments.insert(arguments.end(), {"--shard-size", shardSize, "--trace", "../index",
                                         "../docs", "none", "../stop.txt", "../weights.txt"});
      const RunResult built = runIn(dir.file("work"), programPath("tarnix"), arguments);
      ASSERT_EQ(built.status, 0) << built.err;
      const RunResult found =
          runIn(dir.file("work"), programPath("search"), {"--json", "../index", "comet"});
      EXPECT_NE(found.out.find("\"docno\":\"j1\",\"path\":\"j1\",\"title\":\"Comet \xC3\xA9"
                               "clat\""),
                std::string::npos)
          << found.out;
      if (std::string(shardSize) == "1") {
        // The plan's steps carry the option to the step that records it.
        arguments.insert(arguments.begin(), "--shard-plan");
        const RunResult plan = runIn(dir.file("work"), programPath("tarnix"), arguments);
        EXPECT_EQ(plan.status, 0) << plan.err;
        EXPECT_NE(plan.out.find(" " + c.options[2] + " '" + c.options[3] + "'"), std::string::npos)
            << plan.out;
      }
    }
  }
}

// An HTML file without a <title> is titled by its first heading, and its
// snippet and page show its text, not its tags.
TEST(SearchFormsTest, AnHtmlFileShowsItsTextAndItsFirstHeading) {
  const SearchIndex& index = SearchIndex::get();
  const RunResult found = index.run("search", {"--json", "-k", "1", "../index", "fusion helium"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_NE(
      found.out.find("\"title\":\"How stars shine\",\"snippet\":\"Stars shine because nuclear "
                     "fusion in their cores"),
      std::string::npos)
      << found.out;
  EXPECT_EQ(found.out.find('<'), std::string::npos) << found.out;
  const SearchEngine engine(index.path("index"), 1);
  DocumentText text(
      engine.documentSource(engine.search("fusion helium", SearchOptions{}).hits[0].document));
  std::string shown(4096, '\0');
  shown.resize(text.read(shown.data(), shown.size()));
  EXPECT_EQ(shown.find('<'), std::string::npos) << shown;
}

}  // namespace

}  // namespace toolchain
