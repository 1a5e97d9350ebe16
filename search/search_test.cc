// End-to-end tests of the search program: its hits against marlet --rank on
// the sample collection, the stdin loop, and the page served over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "search/search_engine.h"
#include "search/search_server.h"
#include "test-support/background_program.h"
#include "test-support/test_support.h"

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
    if (shardSize > 0) arguments.insert(arguments.end(), {"--shard-size", std::to_string(shardSize)});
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

  static const SearchIndex& get() {
    static const SearchIndex* index = new SearchIndex;
    return *index;
  }

  // The same collection in shards of 8 documents.
  static const SearchIndex& sharded() {
    static const SearchIndex* index = new SearchIndex(8);
    return *index;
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
    if (line.empty() || line[0] < '0' || line[0] > '9' || all[i + 1].rfind("    ", 0) != 0) continue;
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
    hits.push_back(Hit{attribute(item, "data-rank"), attribute(item, "data-score"), baseName(path), ""});
    EXPECT_EQ(attribute(item.substr(anchor), "href"), "/doc/" + attribute(item, "data-document"));
    if (links != nullptr) (*links)[baseName(path)] = attribute(item.substr(anchor), "href");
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
    writeFile(folder + "/" + query, text);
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
  EXPECT_EQ(feedback.err, "Error: --feedback needs an index of one document index, not of shards\n");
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
  const RunResult single = runInWithInput(index.path("work"), programPath("search"),
                                          {"-k", "30", "../index"}, input);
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

  const RunResult none = runIn(elsewhere.path(), programPath("search"), {index.path("index"), "zzzz"});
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
    const auto answer = client.Get(("/?q=" + httplib::detail::encode_query_param(query.text) + query.params).c_str());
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
  const auto document = client.Get(links["script.txt"].c_str());
  ASSERT_TRUE(document);
  EXPECT_EQ(document->status, 200);
  EXPECT_EQ(document->body.find("<script"), std::string::npos);
  EXPECT_NE(document->body.find("<pre>&lt;script&gt;alert(1)&lt;/script&gt; rocket launch window\n</pre>"),
            std::string::npos);

  // Only numbers of the index's documents are served; no path is.
  for (const char* target : {"/doc/30010", "/doc/999999999999", "/doc/-1", "/doc/x",
                             "/etc/passwd", "/doc/../../etc/passwd", "/doc/%2e%2e/weights.txt",
                             "/../weights.txt"}) {
    const auto missing = client.Get(target);
    ASSERT_TRUE(missing) << target;
    EXPECT_EQ(missing->status, 404) << target;
  }
  // Requests are bounded, and only local names are answered.
  const auto tooLong = client.Get(("/?q=" + std::string(2000, 'a')).c_str());
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->status, 400);
  const auto foreign = client.Get("/", {{"Host", "attacker.example"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  server.stop();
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
  // One request (the page without a query: no search) before the two:
  // cpp-httplib sets up its own statics on the first request it parses,
  // which ThreadSanitizer, not seeing inside the library, would otherwise
  // report as a race between the two requests.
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

}  // namespace
