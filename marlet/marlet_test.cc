// End-to-end tests of marlet: an index is built by `tarnix --trace` from a
// tiny collection, and marlet runs in a pipeline sandbox, whose layout has
// the "../tovrin" folder.
//
// The collection (after stopword removal of "the of and a" and stemming):
//   "d1 moon.txt": moon crater        d2: crater rock
//   d3: rock dust solar/wind          d4: the rock agreed  (-> rock agre)
// gives N = 4 model lines and the terms (number, df): agre 0 (1), crater 1
// (2), dust 2 (1), moon 3 (1), rock 4 (3), solar/wind 5 (1); tarnix selects
// moon, rock and solar/wind. ln N as a float is 1.3862944.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "index-directory/index_directory.h"
#include "platform/file_system.h"
#include "test-support/output_checks.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

using QueryFiles = std::vector<std::pair<std::string, std::string>>;

// The lines of `content`, without their newlines.
std::vector<std::string> linesOf(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(content.substr(start, end - start));
  }
  if (start < content.size()) lines.push_back(content.substr(start));
  return lines;
}

class MarletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.write("collection/d1 moon.txt", "moon crater\n");
    sandbox_.write("collection/d2", "crater rock\n");
    sandbox_.write("collection/d3", "rock dust solar/wind\n");
    sandbox_.write("collection/d4", "the rock agreed\n");
    sandbox_.write("stopwords.txt", "the of and a\n");
    RunResult built =
        sandbox_.run("tarnix", {"--trace", "../index", sandbox_.path("collection"), "none",
                                sandbox_.path("stopwords.txt"), "../weights.txt"});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    // tarnix removes the hashed.dat it made; marlet needs its own.
    ASSERT_EQ(sandbox_.run("stopword", {sandbox_.path("stopwords.txt")}).status, 0);
  }

  std::string work() const { return sandbox_.path("work"); }
  std::string index(const std::string& name) const { return sandbox_.path("index/" + name); }

  // A new query directory holding `files` (name, text).
  std::string queries(const QueryFiles& files) {
    std::string dir = sandbox_.path("queries" + std::to_string(++query_dirs_));
    makeDir(dir);
    for (const auto& [name, text] : files) writeFile(IndexDirectory::join(dir, name), text);
    return dir;
  }

  RunResult marlet(const std::vector<std::string>& arguments) {
    return runIn(work(), programPath("marlet"), arguments);
  }

  // Runs marlet on `files` with no thesaurus and returns the vector file.
  std::string vectorsFor(const QueryFiles& files, const std::string& irMethod,
                         const std::string& weightMethod) {
    RunResult run = marlet({queries(files), "../index", "none", irMethod, weightMethod});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return readFile(index("queryvectors/vector.001"));
  }

  PipelineSandbox sandbox_;
  int query_dirs_ = 0;
};

TEST_F(MarletTest, WeightsEachMethodAsDerivedByHand) {
  // Query "moon moon crater rock rock": qlen 5 = avgqlen (the only query), so
  // qlen / avgqlen = 1; counts crater 1, moon 2, rock 2; largest count 2.
  struct MethodCase {
    const char* weightMethod;
    const char* line;
  };
  static const MethodCase kCases[] = {
      // (tf / 2) (1.3862944 - ln df): crater 0.5 * 0.6931472 = 0.3465736,
      // moon 1.3862944, rock 1.3862944 - 1.0986123 = 0.2876821;
      // norm = sqrt(0.120113 + 1.921812 + 0.082761) = 1.457630.
      {"1", " 1 1  1  0.237765  1  0  3  2  0.95106  1  0  4  2  0.197363  1  0  \n"},
      // ln((4 - df + 0.5) / (df + 0.5)) tf / (1.5 + 0.5 + tf): crater ln 1 = 0,
      // moon 0.8472979 * 2 / 4 = 0.4236489, rock -0.4236489; rock is not
      // positive, so its second token weighs it again and its square counts
      // twice: norm = sqrt(3 * 0.179478) = 0.733781.
      {"2", " 1 1  1  0  1  0  3  2  0.57735  1  0  4  2  -0.57735  1  0  \n"},
      // (1 + ln tf) (1.3862944 - ln df) / (0.2 + 0.8): crater 0.6931472,
      // moon 1.6931472 * 1.3862944 = 2.3472004, rock 1.6931472 * 0.2876821 =
      // 0.4870881; norm = sqrt(0.480453 + 5.509349 + 0.237255) = 2.495407.
      {"3", " 1 1  1  0.277769  1  0  3  2  0.940608  1  0  4  2  0.195194  1  0  \n"},
  };
  for (const MethodCase& c : kCases) {
    EXPECT_EQ(vectorsFor({{"qw", "Moon moon, crater; rocks rock."}}, "1", c.weightMethod), c.line)
        << "weightMethod " << c.weightMethod;
  }
  EXPECT_EQ(readFile(index("queryvectors/query_matrix_count.txt")), "1 6");
  EXPECT_EQ(readFile(sandbox_.path("tovrin/trel-results.txt")), "");
}

TEST_F(MarletTest, FindsPhrasesAmongTheRawTokens) {
  // A query of n raw tokens looks its whole text up for every length from
  // max(n, 2) to 8: seven hits for one or two tokens.
  // "moon": the stem is the same term, so the entry is made by the single
  //   term (phrase 0) and counts 1 + 7.
  // "agre": its stem "agr" is no term; the raw text is ("agreed" -> "agre").
  // "solar wind": a blank in the key finds "solar/wind".
  // "solar dust wind": no window is a term; dust is a single term.
  const std::string vectors = vectorsFor(
      {{"q1", "moon"}, {"q2", "agre"}, {"q3", "solar wind"}, {"q4", "solar dust wind"}}, "1", "1");
  EXPECT_EQ(vectors,
            " 1 3  8  1  1  0  \n"
            " 1 0  7  1  1  1  \n"
            " 1 5  7  1  1  1  \n"
            " 1 2  1  1  1  0  \n");
}

TEST_F(MarletTest, ThesaurusTermsStayOutOfTheNorm) {
  // moon and rock have entries; the norm is taken over crater alone:
  // weights 1.3862944, 0.6931472, 0.2876821 divided by 0.6931472.
  writeFile(sandbox_.path("thesaurus.txt"), "moon (0.5) rock\n");
  RunResult run = marlet(
      {queries({{"q", "moon crater rock"}}), "../index", sandbox_.path("thesaurus.txt"), "0", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(index("queryvectors/vector.001")),
            " 1 1  1  1  1  0  3  1  2  1  0  4  1  0.415038  1  0  \n");
}

TEST_F(MarletTest, DegenerateIndexesNeverGiveNonFiniteWeights) {
  // Hand-made trace directories with the one term "moon"; the query "moon"
  // gives it count 8.
  const std::string dir = queries({{"q", "moon"}});
  const std::string twoRows = "0 0 1 1 1  0  \n1 0 1 1 1  0  \n";
  struct IndexCase {
    const char* name;
    const char* vocabulary;
    std::string model;
    const char* weightMethod;
    const char* line;
  };
  const IndexCase kCases[] = {
      // N = 0: every weight 0, written undivided.
      {"empty model, method 1", "moon 0 1 0 1 0 0 0 0\n", "", "1", " 1 0  8  0  1  0  \n"},
      {"empty model, method 2", "moon 0 1 0 1 0 0 0 0\n", "", "2", " 1 0  8  0  1  0  \n"},
      {"empty model, method 3", "moon 0 1 0 1 0 0 0 0\n", "", "3", " 1 0  8  0  1  0  \n"},
      // df 9 > N = 2 is taken as 2: ln(0.5 / 2.5) < 0. Not being positive,
      // the weight is computed again at each of the term's 8 tokens and its
      // square counts 8 times: w / (sqrt(8) |w|) = -0.353553.
      {"df above N", "moon 0 1 0 9 0 0 0 0\n", twoRows, "2", " 1 0  8  -0.353553  1  0  \n"},
      // ln of a negative df is no number: the weight is 0.
      {"negative df", "moon 0 1 0 -3 0 0 0 0\n", twoRows, "1", " 1 0  8  0  1  0  \n"},
  };
  int traces = 0;
  for (const IndexCase& c : kCases) {
    const std::string trace = sandbox_.path("hand" + std::to_string(++traces));
    writeFile(trace + "/docs/vocabulary", c.vocabulary);
    writeFile(trace + "/docs/docindex", "");
    writeFile(trace + "/docs/model", c.model);
    makeDir(trace + "/queryvectors");
    RunResult run = marlet({dir, trace, "none", "1", c.weightMethod});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(trace + "/queryvectors/vector.001"), c.line) << c.name;
  }
}

TEST_F(MarletTest, IrMethodFourWeighsOnlySelectedTermsAndEchoesThem) {
  RunResult run = marlet({queries({{"q", "moon crater"}}), "../index", "none", "4", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "moon  ");
  EXPECT_EQ(readFile(index("queryvectors/vector.001")), " 1 1  1  0  1  0  3  1  1  1  0  \n");
}

TEST_F(MarletTest, StopwordQueryGetsANameLineButNoVector) {
  const std::string dir = queries({{"a", "The of, and."}, {"b", "moon"}});
  RunResult run = marlet({dir, "../index", "none", "1", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Empty\nQuery list empty after stopword removal and stemming\n");
  EXPECT_EQ(readFile(index("queryname.txt")), dir + "/a\n" + dir + "/b\n");
  EXPECT_EQ(readFile(index("queryvectors/vector.001")), " 1 3  8  1  1  0  \n");
  EXPECT_EQ(readFile(index("queryvectors/query_matrix_count.txt")), "2 6");
}

TEST_F(MarletTest, EmptyQueryDirectoryWritesEmptyFiles) {
  writeFile(index("queryvectors/vector.001"), "old\n");
  writeFile(sandbox_.path("tovrin/trel-results.txt"), "old\n");
  RunResult run = marlet({queries({}), "../index", "none", "1", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(readFile(index("queryvectors/vector.001")), "");
  EXPECT_EQ(readFile(index("queryname.txt")), "");
  EXPECT_EQ(readFile(sandbox_.path("tovrin/trel-results.txt")), "");
  EXPECT_EQ(readFile(index("queryvectors/query_matrix_count.txt")), "0 6");
}

TEST_F(MarletTest, CommandLineErrorsTouchNoFile) {
  const std::string dir = queries({{"q", "moon"}});
  struct UsageCase {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::string usage =
      "Usage: mymarlet highPath traceName thesaurusFile IrMethod weightMethod\n"
      "Try 'mymarlet --help'.\n";
  const UsageCase kCases[] = {
      {{dir, "../index", "none", "1"}, usage},
      {{dir, "../index", "none", "1", "1", "1"}, usage},
      {{"--rank", "3", dir, "../index", "none", "1"}, usage},
      {{dir, "../index", "none", "1", "4"}, "Error: weightMethod must be 1, 2 or 3\n"},
      {{dir, "../index", "none", "1", "x"}, "Error: weightMethod must be 1, 2 or 3\n"},
      {{"--rank", "0", dir, "../index", "none", "1", "1"},
       "Error: --rank needs a positive integer\n"
       "marlet: --rank takes a whole number from 1 to 1000000, not '0'\n"},
      {{"--rank", "-2", dir, "../index", "none", "1", "1"},
       "Error: --rank needs a positive integer\n"
       "marlet: --rank takes a whole number from 1 to 1000000, not '-2'\n"},
      {{"--rank", "5x", dir, "../index", "none", "1", "1"},
       "Error: --rank needs a positive integer\n"
       "marlet: --rank takes a whole number from 1 to 1000000, not '5x'\n"},
      {{"--rank"},
       "Error: --rank needs a positive integer\n"
       "marlet: --rank takes a whole number from 1 to 1000000, and none was given\n"},
      {{"--score", "bm25", dir, "../index", "none", "1", "1"},
       "Error: --score bm25 needs --rank K\n"},
      {{"--rank", "3", "--score", "tfidf", dir, "../index", "none", "1", "1"},
       "Error: --score needs bm25, lm or dfr\n"},
      {{"--score", "lm", dir, "../index", "none", "1", "1"}, "Error: --score lm needs --rank K\n"},
      {{"--rank", "3", "--score", "lm", "--mu", "0", dir, "../index", "none", "1", "1"},
       "Error: --mu needs a number greater than 0\n"
       "marlet: --mu takes a number greater than 0, not '0'\n"},
      {{"--rank", "3", "--score", "dfr", "--mu", "500", dir, "../index", "none", "1", "1"},
       "Error: --mu needs --score lm\n"},
      {{"--rank", "3", "--score", "bm25", "--c", "2", dir, "../index", "none", "1", "1"},
       "Error: --c needs --score dfr\n"},
      {{"--rank", "3", "--score", "dfr", "--c", "x", dir, "../index", "none", "1", "1"},
       "Error: --c needs a number greater than 0\n"
       "marlet: --c takes a number greater than 0, not 'x'\n"},
      {{"--rank", "3", "--score", "dfr", "--c"},
       "Error: --c needs a number greater than 0\n"
       "marlet: --c takes a number greater than 0, and none was given\n"},
      {{"--jobs", "0", dir, "../index", "none", "1", "1"},
       "Error: --jobs needs a positive integer\n"
       "marlet: --jobs takes a whole number from 1 to 1024, not '0'\n"},
      {{"--rank", "3", "--jobs"},
       "Error: --jobs needs a positive integer\n"
       "marlet: --jobs takes a whole number from 1 to 1024, and none was given\n"},
      {{"--rank", "3", "--feedback", "rm4", dir, "../index", "none", "1", "1"},
       "Error: --feedback needs rm3, bo1 or default\n"},
      {{"--feedback", "rm3", dir, "../index", "none", "1", "1"},
       "Error: --feedback needs --rank K\n"},
      {{"--feedback", "--", dir, "../index", "none", "1", "1"},
       "Error: --feedback needs --rank K\n"},
      {{"--rank", "3", "--feedback", "bo1", "--fb-docs", "0", dir, "../index", "none", "1", "1"},
       "Error: --fb-docs needs a positive integer\n"
       "marlet: --fb-docs takes a whole number from 1 to 30011, not '0'\n"},
      {{"--rank", "3", "--feedback", "rm3", "--fb-terms"},
       "Error: --fb-terms needs a positive integer\n"
       "marlet: --fb-terms takes a whole number from 1 to 1000000, and none was given\n"},
      {{"--rank", "3", "--feedback", "rm3", "--fb-weight", "1.5", dir, "../index", "none", "1",
        "1"},
       "Error: --fb-weight needs a number from 0 to 1\n"
       "marlet: --fb-weight takes a number from 0 to 1, not '1.5'\n"},
      {{"--rank", "3", "--fb-terms", "5", dir, "../index", "none", "1", "1"},
       "Error: --fb-terms needs --feedback\n"},
      {{"--rank", "3", "--score", "bm25", "--k1", "-1", dir, "../index", "none", "1", "1"},
       "Error: --k1 needs a number of at least 0\n"
       "marlet: --k1 takes a number of at least 0, not '-1'\n"},
      {{"--rank", "3", "--score", "bm25", "--b", "1e-1", dir, "../index", "none", "1", "1"},
       "Error: --b needs a number from 0 to 1\n"
       "marlet: --b takes a number from 0 to 1, not '1e-1'\n"},
      {{"--rank", "3", "--b", "0.5", dir, "../index", "none", "1", "1"},
       "Error: --b needs --score bm25 or --feedback\n"},
      // The stopword table, the run file and the run tag.
      {{"--stopwords", "mine", dir, "../index", "none", "1", "1"},
       "Error: --stopwords needs index or here\n"},
      {{"--stopwords"}, "Error: --stopwords needs index or here\n"},
      {{"--rank", "3", "--output"}, "Error: --output needs a file\n"},
      {{"--rank", "3", "--output", "", dir, "../index", "none", "1", "1"},
       "Error: --output needs a file\n"},
      {{"--output", "../run.txt", dir, "../index", "none", "1", "1"},
       "Error: --output needs --rank K\n"},
      {{"--run-tag", "bm25", dir, "../index", "none", "1", "1"},
       "Error: --run-tag needs --rank K\n"},
      {{"--rank", "3", "--run-tag"}, "Error: --run-tag needs one word without blanks\n"},
      {{"--rank", "3", "--run-tag", "", dir, "../index", "none", "1", "1"},
       "Error: --run-tag needs one word without blanks\nmarlet: the run tag '' is not one word: "
       "run lines are split at blanks\n"},
      {{"--rank", "3", "--run-tag", "my run", dir, "../index", "none", "1", "1"},
       "Error: --run-tag needs one word without blanks\nmarlet: the run tag 'my run' is not one "
       "word: run lines are split at blanks\n"},
      {{"--rank", "3", "--run-tag", "a\tb", dir, "../index", "none", "1", "1"},
       "Error: --run-tag needs one word without blanks\nmarlet: the run tag 'a\tb' is not one "
       "word: run lines are split at blanks\n"},
      {{"--rank", "3", "--run-tag", "run\n", dir, "../index", "none", "1", "1"},
       "Error: --run-tag needs one word without blanks\nmarlet: the run tag 'run\n' is not one "
       "word: run lines are split at blanks\n"},
  };
  for (const UsageCase& c : kCases) {
    RunResult run = runIn(work(), programPath("marlet"), c.arguments, "mymarlet");
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fileExists(index("queryname.txt"))) << c.err;
    EXPECT_FALSE(fileExists(sandbox_.path("tovrin/trel-results.txt"))) << c.err;
  }
  RunResult help = runIn(work(), programPath("marlet"), {"--help"}, "mymarlet");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: marlet [options] highPath", 0), 0u);
  for (const char* option : {"--score S", "--feedback [M]", "--fb-docs N", "--fb-terms N",
                             "--fb-weight W", "--k1 K1", "--b B", "--mu N", "--c C", "--jobs N",
                             "--stopwords S", "--output FILE", "--run-tag NAME"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

TEST_F(MarletTest, UnreadableInputsEndTheRun) {
  const std::string dir = queries({{"q", "moon"}});
  // A new trace directory with the three index files, one of them replaced by
  // a directory or left out.
  int traces = 0;
  auto makeTrace = [&](const std::string& odd, bool asDirectory) {
    std::string trace = sandbox_.path("trace" + std::to_string(++traces));
    for (const char* name : {"vocabulary", "docindex", "model"}) {
      const std::string path = trace + "/docs/" + name;
      if (name == odd) {
        if (asDirectory) makeDir(path);
      } else {
        writeFile(path, readFile(index(std::string("docs/") + name)));
      }
    }
    makeDir(trace + "/queryvectors");
    return trace;
  };
  struct InputCase {
    const char* odd;
    bool asDirectory;
    int status;
    const char* out;  // the model's message is followed by its path
    const char* err;  // followed by the detail line
  };
  static const InputCase kCases[] = {
      {"vocabulary", false, 1, "", "Error in opening file\n"},
      {"vocabulary", true, 1, "", "Error in opening file\n"},
      {"docindex", false, 1, "", "Error: Unable to open document index file.\n"},
      {"docindex", true, 1, "", "Error: Unable to open document index file.\n"},
      {"model", false, 255, "Error openingfile: ", ""},
      {"model", true, 255, "Error openingfile: ", ""},
  };
  for (const InputCase& c : kCases) {
    SCOPED_TRACE(std::string(c.odd) + (c.asDirectory ? " as a directory" : " missing"));
    const std::string trace = makeTrace(c.odd, c.asDirectory);
    RunResult run = marlet({dir, trace, "none", "1", "1"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, *c.out == 0 ? "" : c.out + trace + "/docs/model\n");
    EXPECT_EQ(run.err, c.err + ("marlet: cannot open '" + trace + "/docs/" + c.odd + "': ") +
                           (c.asDirectory ? "Is a directory\n" : "No such file or directory\n"));
    EXPECT_FALSE(fileExists(trace + "/queryname.txt"));
  }
}

TEST_F(MarletTest, MissingHashedStopwordsEndsTheFirstQuery) {
  removeFile(work() + "/hashed.dat");
  RunResult run = marlet({queries({{"q", "moon"}}), "../index", "none", "1", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "error open file:./hashed.dat\n");
  EXPECT_EQ(run.err,
            "marlet: cannot open './hashed.dat': No such file or directory (stopword writes it "
            "into the working directory)\nmarlet: or run marlet with --stopwords index, which "
            "takes the table the index was built with ('../index/docs/hashed.dat')\n");
}

// The queries lose the stopwords of ./hashed.dat unless --stopwords index
// takes the table the index was built with; a ./hashed.dat whose bytes differ
// from that table is named in a warning, unless --stopwords here says it is
// meant.
TEST_F(MarletTest, StopwordTableOfTheWorkingFolderOrOfTheIndex) {
  // "moon" is a stopword of the other list: the query keeps only crater.
  const std::string dir = queries({{"q", "the moon crater"}});
  const std::string asIndexed = " 1 1  1  0.447214  1  0  3  1  0.894427  1  0  \n";
  const std::string withoutMoon = " 1 1  1  1  1  0  \n";
  const std::string indexTable = readFile(index("docs/hashed.dat"));
  ASSERT_EQ(readFile(work() + "/hashed.dat"), indexTable);
  writeFile(sandbox_.path("other.txt"), "the of and a moon\n");
  makeDir(sandbox_.path("other"));
  ASSERT_EQ(
      runIn(sandbox_.path("other"), programPath("stopword"), {sandbox_.path("other.txt")}).status,
      0);
  const std::string otherTable = readFile(sandbox_.path("other/hashed.dat"));
  const std::string warning =
      "marlet: warning: the stopword table ./hashed.dat differs from '../index/docs/hashed.dat', "
      "the one the index was built with; the queries lose the stopwords of ./hashed.dat\n"
      "marlet: --stopwords index analyses the queries with the index's table, as its documents "
      "were; --stopwords here keeps ./hashed.dat without this warning\n";
  struct TableCase {
    const char* name;
    const char* workingTable;  // "same", "other" or "none"
    std::vector<std::string> options;
    std::string err;
    std::string vectors;
  };
  const TableCase kCases[] = {
      {"the index's bytes", "same", {}, "", asIndexed},
      {"another table", "other", {}, warning, withoutMoon},
      {"another table, meant", "other", {"--stopwords", "here"}, "", withoutMoon},
      {"another table, the index's taken", "other", {"--stopwords", "index"}, "", asIndexed},
      {"no table here, the index's taken", "none", {"--stopwords", "index"}, "", asIndexed},
  };
  for (const TableCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string table = work() + "/hashed.dat";
    removeFile(table);
    if (std::string(c.workingTable) == "same") writeFile(table, indexTable);
    if (std::string(c.workingTable) == "other") writeFile(table, otherTable);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {dir, "../index", "none", "1", "1"});
    RunResult run = marlet(arguments);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(readFile(index("queryvectors/vector.001")), c.vectors);
  }

  // An index that kept no table: nothing to compare, and --stopwords index
  // has nothing to read.
  const std::string older = sandbox_.path("older");
  for (const char* name : {"vocabulary", "docindex", "model"}) {
    writeFile(older + "/docs/" + name, readFile(index(std::string("docs/") + name)));
  }
  makeDir(older + "/queryvectors");
  writeFile(work() + "/hashed.dat", otherTable);
  RunResult run = marlet({dir, older, "none", "1", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  run = marlet({"--stopwords", "index", dir, older, "none", "1", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "error open file:" + older + "/docs/hashed.dat\n");
}

TEST_F(MarletTest, MissingOutputFoldersEndTheRunAfterWhatIsComplete) {
  const std::string dir = queries({{"a", "moon"}, {"b", "crater"}});
  // No "../tovrin": the vector and name files are complete, no count file.
  const std::string alone = sandbox_.path("alone/work");
  writeFile(alone + "/hashed.dat", readFile(work() + "/hashed.dat"));
  RunResult run = runIn(alone, programPath("marlet"), {dir, index(""), "none", "1", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Error: Unable to create text file for query answer.\n"
            "marlet: cannot create '../tovrin/trel-results.txt': No such file or directory (the "
            "folder ../tovrin beside the working directory must exist)\n");
  EXPECT_EQ(readFile(index("queryname.txt")), dir + "/a\n" + dir + "/b\n");
  EXPECT_EQ(readFile(index("queryvectors/vector.001")), " 1 3  8  1  1  0  \n 1 1  8  1  1  0  \n");
  EXPECT_FALSE(fileExists(index("queryvectors/query_matrix_count.txt")));

  // No queryvectors folder: the first vector fails; the name file, written
  // only when complete, is not made.
  const std::string trace = sandbox_.path("bare");
  for (const char* name : {"vocabulary", "docindex", "model"}) {
    writeFile(trace + "/docs/" + name, readFile(index(std::string("docs/") + name)));
  }
  run = marlet({dir, trace, "none", "1", "1"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "Error opening file: \n");
  EXPECT_EQ(run.err, "marlet: cannot create '" + trace +
                         "/queryvectors/vector.001': No such file or directory\n");
  EXPECT_FALSE(fileExists(trace + "/queryname.txt"));

  // A query name file that cannot be written is no success: everything else
  // is written, then the run fails.
  makeDir(trace + "/queryvectors");
  std::remove((trace + "/queryname.txt").c_str());
  makeDir(trace + "/queryname.txt");
  run = marlet({dir, trace, "none", "1", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: unable to write query name file '" + trace +
                         "/queryname.txt'\nmarlet: cannot create '" + trace +
                         "/queryname.txt': Is a directory\n");
  EXPECT_EQ(readFile(trace + "/queryvectors/vector.001"),
            readFile(index("queryvectors/vector.001")));
  EXPECT_EQ(readFile(trace + "/queryvectors/query_matrix_count.txt"), "2 6");
}

TEST_F(MarletTest, RanksDocumentsByDotProductAsRunLines) {
  // Query "crater" has the single weight 1, so each score is the document's
  // crater weight in the model: d2 0.92361, d1 0.447214; "moon" finds d1
  // (0.894427); the stopword query gets no lines. Scores carry 9 significant
  // digits, enough to read back the single-precision value ranked.
  const std::string dir = queries({{"my query", "crater"}, {"other", "moon"}, {"stop", "the"}});
  struct DepthCase {
    const char* k;
    const char* lines;
  };
  static const DepthCase kCases[] = {
      {"5",
       "my_query Q0 d2 1 0.923609972 marlet\n"
       "my_query Q0 d1_moon.txt 2 0.447214007 marlet\n"
       "other Q0 d1_moon.txt 1 0.894427001 marlet\n"},
      {"1",
       "my_query Q0 d2 1 0.923609972 marlet\n"
       "other Q0 d1_moon.txt 1 0.894427001 marlet\n"},
  };
  const std::string plain = vectorsFor({{"my query", "crater"}, {"other", "moon"}}, "1", "1");
  for (const DepthCase& c : kCases) {
    RunResult run = marlet({"--rank", c.k, dir, "../index", "none", "1", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(sandbox_.path("tovrin/trel-results.txt")), c.lines) << "K " << c.k;
    EXPECT_EQ(readFile(index("queryvectors/vector.001")), plain);
  }
}

// --output puts the run where it is asked for (no ../tovrin needed) and
// --run-tag names it in every line, feedback runs included; the rankings are
// those of the default run file.
TEST_F(MarletTest, RunsAreNamedAndPlaced) {
  const std::string dir = queries({{"q1", "crater"}, {"q2", "moon"}});
  const std::string results = sandbox_.path("tovrin/trel-results.txt");
  struct RunCase {
    std::vector<std::string> options;
    const char* tag;  // the default run's tag
  };
  const RunCase kCases[] = {
      {{"--rank", "5"}, "marlet"},
      {{"--rank", "5", "--score", "bm25"}, "marlet"},
      {{"--rank", "5", "--score", "bm25", "--feedback", "rm3"}, "marlet-rm3"},
  };
  // Elsewhere than in the sandbox's working folder: no ../tovrin beside it.
  const std::string alone = sandbox_.path("alone/work");
  writeFile(alone + "/hashed.dat", readFile(work() + "/hashed.dat"));
  for (const RunCase& c : kCases) {
    SCOPED_TRACE(c.options.back());
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {dir, index(""), "none", "1", "1"});
    removeFile(results);
    RunResult run = marlet(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected = readFile(results);
    ASSERT_NE(expected, "");
    const std::string suffix = std::string(" ") + c.tag + "\n";
    for (size_t at = 0; (at = expected.find(suffix, at)) != std::string::npos;) {
      expected.replace(at, suffix.size(), " bm25.k1-1.2\n");
      at += suffix.size();
    }
    removeFile(results);
    std::vector<std::string> named = {"--output", "../runs.txt", "--run-tag", "bm25.k1-1.2"};
    named.insert(named.end(), arguments.begin(), arguments.end());
    run = runIn(alone, programPath("marlet"), named);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(sandbox_.path("alone/runs.txt")), expected);
    EXPECT_FALSE(fileExists(results));
  }
  // A run file that cannot be made keeps its message and names the file.
  RunResult run =
      marlet({"--rank", "5", "--output", "../none/run.txt", dir, "../index", "none", "1", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Error: Unable to create text file for query answer.\n"
            "marlet: cannot create '../none/run.txt': No such file or directory\n");
}

// Queries from a topics or TSV file are there to be ranked: without --rank
// a warning says that no run was asked for, the vectors are written and an
// earlier run file stays as it was.
TEST_F(MarletTest, QueriesFromAFileWithoutRankSayNoRunWasAskedFor) {
  writeFile(sandbox_.path("queries.tsv"), "q1\tcrater\n");
  writeFile(sandbox_.path("topics"), "<top>\n<num> Number: q1\n<title> crater\n</top>\n");
  const std::string results = sandbox_.path("tovrin/trel-results.txt");
  const std::string earlier = "q1 Q0 d2 1 0.9 earlier\n";
  for (const char* option : {"--queries", "--topics"}) {
    SCOPED_TRACE(option);
    writeFile(results, earlier);
    const std::string file =
        sandbox_.path(std::string(option) == "--topics" ? "topics" : "queries.tsv");
    RunResult run = marlet({option, file, "../index", "none", "1", "1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, std::string("marlet: warning: ") + option +
                           " without --rank: no run was asked for (add --rank K); "
                           "../tovrin/trel-results.txt is left as it was\n");
    EXPECT_EQ(readFile(results), earlier);
    EXPECT_EQ(readFile(index("queryname.txt")), "q1\n");
    EXPECT_EQ(readFile(index("queryvectors/vector.001")), " 1 1  8  1  1  0  \n");
  }
}

TEST_F(MarletTest, RanksDocumentsByBm25) {
  // N = 4, dl = 2, 2, 3, 2, avgdl = 2.25; every tf is 1. With the default
  // k1 1.2 and b 0.75, for dl 2 1.2 (0.25 + 0.75 * 2 / 2.25) = 1.1, so a
  // score is idf * 2.2 / 2.1. crater (df 2): idf = ln(1 + 2.5 / 2.5) =
  // 0.693147 -> 0.726154 for d1 and d2 alike: the tie goes to the docno that
  // is greater in byte order, d2. moon (df 1): idf = ln(1 + 3.5 / 1.5) =
  // 1.203973 -> 1.261305 for d1. With k1 1.6, 1.466667 and idf * 2.6 /
  // 2.466667: 0.730615 and 1.269052. Scores carry the 17 significant digits of
  // a double.
  auto expected = [](const char* crater, const char* moon) {
    return std::string("q1 Q0 d2 1 ") + crater + " marlet\n" + "q1 Q0 d1_moon.txt 2 " + crater +
           " marlet\n" + "q2 Q0 d1_moon.txt 1 " + moon + " marlet\n";
  };

  const QueryFiles files = {{"q1", "crater"}, {"q2", "moon"}};
  const std::string plain = vectorsFor(files, "1", "1");
  RunResult run =
      marlet({"--score", "bm25", "--rank", "10", queries(files), "../index", "none", "1", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(sandbox_.path("tovrin/trel-results.txt")),
            expected("0.72615418915803809", "1.2613048426271714"));
  EXPECT_EQ(readFile(index("queryvectors/vector.001")), plain);

  run = marlet({"--score", "bm25", "--k1", "1.6", "--b", ".75", "--rank", "10", queries(files),
                "../index", "none", "1", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(sandbox_.path("tovrin/trel-results.txt")),
            expected("0.7306145957253477", "1.2690524153705813"));

  // The same ranks by query likelihood and InL2. L = 9, cf crater 2, moon 1.
  // --mu 4: crater ln(1 + 1 / (4 * 2 / 9)) + ln(4 / 6) for d1 and d2, moon
  // ln(1 + 1 / (4 / 9)) + ln(4 / 6). --c 2: tfn = log2(1 + 2 * 2.25 / 2) for
  // every row of length 2, times tfn / (tfn + 1), crater log2(5 / 2.5), moon
  // log2(5 / 1.5).
  struct ModelCase {
    std::vector<std::string> options;
    const char* crater;
    const char* moon;
  };
  const ModelCase kModels[] = {
      {{"--score", "lm", "--mu", "4"}, "0.34830669426821576", "0.77318988823348178"},
      {{"--score", "dfr", "--c", "2"}, "0.62968993779710358", "1.0937497569462276"},
  };
  for (const ModelCase& c : kModels) {
    std::vector<std::string> arguments = c.options;
    for (const char* word : {"--rank", "10"}) arguments.emplace_back(word);
    arguments.push_back(queries(files));
    for (const char* word : {"../index", "none", "1", "1"}) arguments.emplace_back(word);
    run = marlet(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(sandbox_.path("tovrin/trel-results.txt")), expected(c.crater, c.moon))
        << c.options[1];
    EXPECT_EQ(readFile(index("queryvectors/vector.001")), plain);
  }
}

TEST_F(MarletTest, FeedbackRanksAgainOverTheExpandedQuery) {
  // The run tag of the method of --feedback default.
  constexpr const char* kDefaultTag = "marlet-rm3";
  // "moon" alone finds d1 (moon crater). Expanded from d1, the query also
  // holds crater, which brings in d2 (crater rock) after d1. The vector file
  // stays as without feedback; the run lines name the method.
  const QueryFiles files = {{"q", "moon"}};
  const std::string plain = vectorsFor(files, "1", "1");
  struct FeedbackCase {
    std::vector<std::string> options;
    const char* tag;
  };
  const FeedbackCase kCases[] = {
      {{"--score", "bm25", "--feedback", "rm3"}, "marlet-rm3"},
      {{"--feedback", "rm3", "--fb-docs", "1", "--fb-terms", "2", "--fb-weight", "0.2"},
       "marlet-rm3"},
      {{"--score", "bm25", "--feedback", "bo1", "--k1", "0.9", "--b", "0.4"}, "marlet-bo1"},
      // Over query likelihood and InL2, and the default setting (a bare
      // --feedback, or "default").
      {{"--score", "lm", "--feedback", "rm3", "--mu", "4"}, "marlet-rm3"},
      {{"--score", "dfr", "--feedback", "bo1"}, "marlet-bo1"},
      {{"--feedback", "--fb-docs", "1"}, kDefaultTag},
      {{"--score", "bm25", "--feedback"}, kDefaultTag},  // highPath follows
      {{"--feedback", "default", "--score", "lm"}, kDefaultTag},
  };
  for (const FeedbackCase& c : kCases) {
    std::vector<std::string> arguments = {"--rank", "5"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    for (const char* word : {"../index", "none", "1", "1"}) arguments.emplace_back(word);
    arguments.insert(arguments.end() - 4, queries(files));
    RunResult run = marlet(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string ranking;
    for (const std::string& line : linesOf(readFile(sandbox_.path("tovrin/trel-results.txt")))) {
      const std::vector<std::string_view> fields = fieldsOf(line);
      ASSERT_EQ(fields.size(), 6u) << line;
      EXPECT_EQ(fields[5], c.tag);
      ranking.append(fields[2]).push_back(' ');
    }
    EXPECT_EQ(ranking, "d1_moon.txt d2 ") << c.tag;
    EXPECT_EQ(readFile(index("queryvectors/vector.001")), plain);
  }
}

TEST_F(MarletTest, CoverageLeavesPoorlyCoveredQueriesAsTheFirstRankingHasThem) {
  // "moon rock": no document holds both words, so the two feedback
  // documents cover less than the whole query; "moon" is held whole by d1.
  // With --fb-coverage 1 the first keeps the plain BM25 ranking (same
  // documents, same scores) and the second is expanded as without it.
  const std::string dir = queries({{"q1", "moon rock"}, {"q2", "moon"}});
  auto ranking = [&](std::vector<std::string> options, const char* query) {
    for (const char* word : {"--rank", "10"}) options.emplace_back(word);
    options.push_back(dir);
    for (const char* word : {"../index", "none", "1", "1"}) options.emplace_back(word);
    const RunResult run = marlet(options);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string lines;
    for (const std::string& line : linesOf(readFile(sandbox_.path("tovrin/trel-results.txt")))) {
      const std::vector<std::string_view> fields = fieldsOf(line);
      if (fields.size() == 6 && fields[0] == query) {
        lines.append(fields[2]).append(" ").append(fields[4]).append("\n");
      }
    }
    return lines;
  };
  const std::vector<std::string> gated = {"--score",   "bm25", "--feedback",    "rm3",
                                          "--fb-docs", "2",    "--fb-coverage", "1"};
  const std::vector<std::string> expanded = {"--score", "bm25",      "--feedback",
                                             "rm3",     "--fb-docs", "2"};
  EXPECT_EQ(ranking(gated, "q1"), ranking({"--score", "bm25"}, "q1"));
  EXPECT_NE(ranking(expanded, "q1"), ranking({"--score", "bm25"}, "q1"));
  EXPECT_EQ(ranking(gated, "q2"), ranking(expanded, "q2"));
}

TEST_F(MarletTest, AnIndexBuiltWithSplitHyphensAnalysesQueriesTheSameWay) {
  EXPECT_FALSE(fileExists(index("docs/analysis")));
  sandbox_.write("hyphens/e1", "moon-crater\n");
  sandbox_.write("hyphens/e2", "crater dust\n");
  RunResult built =
      sandbox_.run("tarnix", {"--split-hyphens", "--trace", "../split", sandbox_.path("hyphens"),
                              "none", sandbox_.path("stopwords.txt"), "../weights2.txt"});
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  EXPECT_EQ(readFile(sandbox_.path("split/docs/analysis")), "split-hyphens\n");
  ASSERT_EQ(sandbox_.run("stopword", {sandbox_.path("stopwords.txt")}).status, 0);
  // Terms: crater 0, dust 1, moon 2 (no compound). The query's hyphen splits
  // it into moon and crater as well; both documents share crater.
  RunResult run = marlet({"--rank", "5", "--score", "bm25", queries({{"q", "Moon-Crater"}}),
                          "../split", "none", "1", "1"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // crater (df 2 of 2) weighs next to nothing, moon 1.
  EXPECT_EQ(readFile(sandbox_.path("split/queryvectors/vector.001")),
            " 1 0  1  2.74784e-09  1  0  2  1  1  1  0  \n");
  const std::vector<std::string> lines =
      linesOf(readFile(sandbox_.path("tovrin/trel-results.txt")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(fieldsOf(lines[0])[2], "e1");
  EXPECT_EQ(fieldsOf(lines[1])[2], "e2");

  writeFile(sandbox_.path("split/docs/analysis"), "split-hyphens\nstem-harder\n");
  run = marlet({queries({{"q", "moon"}}), "../split", "none", "1", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: unknown analysis setting 'stem-harder' in '../split/docs/analysis'\n");
}

}  // namespace

}  // namespace toolchain
