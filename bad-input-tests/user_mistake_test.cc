// End-to-end tests of the mistakes a new user makes in the first hour: a
// directory that is not there or is a file, a missing ../tovrin or index, a
// query of stopwords only, an unreadable entry, a hashed.dat of their own,
// and asking a program for --help or --version. Each case checks the exit
// status, the exact console bytes (the fixed message, then the detail line on
// standard error) and what was written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/program_help.h"
#include "test-support/output_checks.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// The system's texts for error numbers 2 and 20 on Linux; the cases pair them with
// invalidHandle(2) and invalidHandle(20), so number and text must stay in step.
const std::string kNoEntry = "No such file or directory";
const std::string kNotADirectory = "Not a directory";

// The fixed line on standard output for a failed directory or entry, with the error number in it.
// It carries its own newline, so a case that meets two failures simply adds two calls together.
std::string invalidHandle(int code) {
  return "Invalid File Handle. GetLastError reports " + std::to_string(code) + "\n";
}

// What a clean run of the same command writes, to compare outputs with.
struct CleanRun {
  std::string weights;
};

// The static is filled by the lambda on the first call and shared by the later ones, so tarnix
// runs once however many cases compare against it. Only the text of the weight file is kept, so
// the result does not depend on the sandbox, which is gone when the lambda returns. If that run
// fails, the failure is reported in the case that happened to call first.
const CleanRun& cleanTarnixRun() {
  static const CleanRun clean = [] {
    PipelineSandbox sandbox;
    sandbox.writeStandardCollection();
    EXPECT_EQ(sandbox.runTarnix().status, 0);
    return CleanRun{sandbox.read("weights.txt")};
  }();
  return clean;
}

// One row of kCases, filled by position, so a new field must be added in the same place in every
// row. Programs run in work/ of the sandbox, which is why the paths in arguments start with "../".
// A null setup or check is skipped.
struct MistakeCase {
  const char* name;
  // Prepares the sandbox beyond the standard collection.
  std::function<void(const PipelineSandbox&)> setup;
  const char* program;
  std::vector<std::string> arguments;
  int status;
  std::string out;
  // Compared after withoutBuildSummary, so rows for successful tarnix runs list only the
  // diagnostics and not the closing summary.
  std::string err;
  // Checks the files afterwards.
  std::function<void(const PipelineSandbox&)> check;
};

// Nothing of a tarnix run is left: no weight file, no scratch file.
void nothingWritten(const PipelineSandbox& sandbox) {
  EXPECT_FALSE(fileExists(sandbox.path("weights.txt")));
  // Asking for an empty directory, not for the absence of known names, also catches a scratch file
  // under a new name.
  EXPECT_TRUE(std::filesystem::is_empty(sandbox.path("work")));
}

// For runs that succeed in spite of the mistake: the weights must equal those of the clean run
// byte for byte, so the bad path or entry had no influence on them.
void cleanWeights(const PipelineSandbox& sandbox) {
  EXPECT_EQ(sandbox.read("weights.txt"), cleanTarnixRun().weights);
  EXPECT_FALSE(fileExists(sandbox.path("work/hashed.dat")));
  EXPECT_FALSE(fileExists(sandbox.path("work/tempmodel.txt")));
}

// The user's file must keep its content and be the only name left in work/, except that
// tempmodel.txt is let through. A scratch table left under another name would lengthen the list
// and fail the comparison.
void userTableKept(const PipelineSandbox& sandbox) {
  EXPECT_EQ(sandbox.read("work/hashed.dat"), "my own table\n");
  EXPECT_EQ(std::vector<std::string>{"hashed.dat"}, [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.path("work"))) {
      if (entry.path().filename() != "tempmodel.txt") names.push_back(entry.path().filename());
    }
    return names;
  }());
}

// Gives marlet a ready index and the standard queries, so that the mistake of the case is the only
// thing that can stop it.
void withIndex(const PipelineSandbox& sandbox) {
  sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
  sandbox.writeStandardQueries();
}

// No output of marlet was made.
void noMarletOutput(const PipelineSandbox& sandbox) {
  EXPECT_FALSE(fileExists(sandbox.path("trace/queryvectors/vector.001")));
  EXPECT_FALSE(fileExists(sandbox.path("trace/queryname.txt")));
  EXPECT_FALSE(fileExists(sandbox.path("tovrin/trel-results.txt")));
}

// Must stay above kCases: both are built at program start in the order they stand here, and the
// rows copy this list.
const std::vector<std::string> kMarletArguments = {"../queries", "../trace", "../thesaurus.txt",
                                                   "1", "1"};

// The rows store their setup and check functions without running them, so no sandbox is made at
// program start. The second row reaches error 20 in two ways: a path that goes through a regular
// file, and a regular file named with a trailing slash.
const MistakeCase kCases[] = {
    {"TarnixMissingDirectory",
     nullptr,
     "tarnix",
     {"../missing", "none", "../stopwords.txt", "../weights.txt"},
     1,
     invalidHandle(2) + "ERROR : Both paths cannot be none/invalid. Exiting.\n",
     "tarnix: cannot read directory '../missing': " + kNoEntry + "\n",
     nothingWritten},
    {"TarnixFileForDirectories",
     nullptr,
     "tarnix",
     {"../stopwords.txt/docs", "../docs/d1/", "../stopwords.txt", "../weights.txt"},
     1,
     invalidHandle(20) + invalidHandle(20) +
         "ERROR : Both paths cannot be none/invalid. Exiting.\n",
     "tarnix: cannot read directory '../stopwords.txt/docs': " + kNotADirectory +
         "\ntarnix: cannot read directory '../docs/d1/': " + kNotADirectory + "\n",
     nothingWritten},
    {"TarnixOneDirectoryMissing",
     nullptr,
     "tarnix",
     {"../docs", "../missing", "../stopwords.txt", "../weights.txt"},
     0,
     invalidHandle(2),
     "tarnix: cannot read directory '../missing': " + kNoEntry + "\n",
     cleanWeights},
    {"TarnixUnreadableEntry",
     [](const PipelineSandbox& sandbox) {
       // The link's target does not exist, so the directory lists the name zz but following it
       // gives error 2.
       std::filesystem::create_symlink(sandbox.path("nowhere"), sandbox.path("docs/zz"));
     },
     "tarnix",
     {"../docs", "none", "../stopwords.txt", "../weights.txt"},
     0,
     // Once in each pass.
     invalidHandle(2) + invalidHandle(2),
     "tarnix: skipped '../docs/zz': " + kNoEntry + "\ntarnix: skipped '../docs/zz': " + kNoEntry +
         "\n",
     cleanWeights},
    {"TarnixKeepsTheUsersHashedStopwordFile",
     [](const PipelineSandbox& sandbox) { sandbox.write("work/hashed.dat", "my own table\n"); },
     "tarnix",
     {"../docs", "none", "../stopwords.txt", "../weights.txt"},
     0,
     "",
     "",
     [](const PipelineSandbox& sandbox) {
       // Equal weights also show that the user's file was not taken for the stopword table, since
       // its text is no such table.
       userTableKept(sandbox);
       EXPECT_EQ(sandbox.read("weights.txt"), cleanTarnixRun().weights);
     }},
    {"TarnixKeepsItWhenTheRunFails",
     [](const PipelineSandbox& sandbox) {
       sandbox.write("work/hashed.dat", "my own table\n");
       sandbox.write("docs/d0.tsv", "p1\tone passage\n\tno id here\n");
     },
     "tarnix",
     {"--format", "tsv", "--trace", "../trace", "../docs", "none", "../stopwords.txt",
      "../weights.txt"},
     1,
     "",
     "Error: malformed record in '../docs/d0.tsv' at line 2: the record has no id\n",
     [](const PipelineSandbox& sandbox) {
       userTableKept(sandbox);
       EXPECT_FALSE(fileExists(sandbox.path("weights.txt")));
     }},
    {"TarnixRemovesItsOwnTableWhenTheRunFails",
     [](const PipelineSandbox& sandbox) {
       // The explicit length 4 keeps the zero byte, at which a plain literal would end. A gzip
       // header without options is 10 bytes, so six of the x's complete it and the next one, 0x78,
       // starts the data: its low three bits are 0, a stored block. The length 0x7878 must then be
       // followed by its complement 0x8787, but 0x7878 follows, which gives the message expected
       // below.
       sandbox.write("docs/e.gz", std::string("\x1f\x8b\x08\x00", 4) + std::string(20, 'x'));
     },
     "tarnix",
     {"--trace", "../trace", "../docs", "none", "../stopwords.txt", "../weights.txt"},
     1,
     "",
     "Error: cannot read '../docs/e.gz': the compressed stream is corrupt (invalid stored block "
     "lengths)\n",
     nothingWritten},
    {"MarletMissingQueryDirectory",
     withIndex,
     "marlet",
     {"../missing", "../trace", "../thesaurus.txt", "1", "1"},
     1,
     invalidHandle(2),
     "marlet: cannot read directory '../missing': " + kNoEntry + "\n",
     noMarletOutput},
    {"MarletFileForQueryDirectory",
     withIndex,
     "marlet",
     {"../thesaurus.txt", "../trace", "../thesaurus.txt", "1", "1"},
     1,
     invalidHandle(20),
     "marlet: cannot read directory '../thesaurus.txt': " + kNotADirectory + "\n",
     noMarletOutput},
    {"MarletWithoutTovrin",
     [](const PipelineSandbox& sandbox) {
       withIndex(sandbox);
       // This remove deletes a directory only while it is empty, and throws otherwise.
       std::filesystem::remove(sandbox.path("tovrin"));
     },
     "marlet", kMarletArguments, 1, "",
     "Error: Unable to create text file for query answer.\n"
     "marlet: cannot create '../tovrin/trel-results.txt': " +
         kNoEntry + " (the folder ../tovrin beside the working directory must exist)\n",
     [](const PipelineSandbox& sandbox) {
       // The vectors are complete; the count file is not made.
       EXPECT_EQ(sandbox.read("trace/queryname.txt"), "../queries/q1\n../queries/q2\n");
       EXPECT_FALSE(fileExists(sandbox.path("trace/queryvectors/query_matrix_count.txt")));
     }},
    {"MarletWithoutIndex", [](const PipelineSandbox& sandbox) { sandbox.writeStandardQueries(); },
     "marlet", kMarletArguments, 1, "",
     "Error in opening file\nmarlet: cannot open '../trace/docs/vocabulary': " + kNoEntry + "\n",
     noMarletOutput},
    {"MarletQueryOfStopwordsOnly",
     [](const PipelineSandbox& sandbox) {
       withIndex(sandbox);
       // A directory of its own keeps the standard queries out of this run. A query left without
       // terms is reported but is no failure: the status stays 0.
       sandbox.write("stopqueries/only", "the of a\n");
     },
     "marlet",
     {"../stopqueries", "../trace", "../thesaurus.txt", "1", "1"},
     0,
     "Empty\nQuery list empty after stopword removal and stemming\n",
     "marlet: query '../stopqueries/only' has no terms after stopword removal and stemming\n",
     [](const PipelineSandbox& sandbox) {
       // The query keeps its place in the name list, with an empty vector.
       EXPECT_EQ(sandbox.read("trace/queryname.txt"), "../stopqueries/only\n");
       EXPECT_EQ(sandbox.read("trace/queryvectors/vector.001"), "");
     }},
};

TEST(UserMistakeTest, EachMistakeSaysWhatAndWhere) {
  for (const MistakeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new sandbox for each case, so files that one setup adds or removes cannot reach the next.
    PipelineSandbox sandbox;
    sandbox.writeStandardCollection();
    if (c.setup) c.setup(sandbox);
    RunResult run = sandbox.run(c.program, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(withoutBuildSummary(run.err), c.err);
    if (c.check) c.check(sandbox);
  }
}

TEST(UserMistakeTest, EveryProgramHasHelpAndVersion) {
  struct ProgramCase {
    const char* program;
    // Written as the help prints them, argument names included, because the text is searched for
    // literally.
    std::vector<std::string> options;  // each must have a line of the help
  };
  const ProgramCase programs[] = {
      {"stopword", {}},
      {"tarnix", {"--trace DIR", "--shard-size M", "--shard-plan", "--jobs N", "--split-hyphens"}},
      {"marlet",
       {"--rank K", "--score S", "--feedback [M]", "--fb-docs N", "--fb-terms N", "--fb-weight W",
        "--fb-coverage C", "--k1 K1", "--b B", "--mu N", "--c C"}},
      {"evaluate",
       {"-q", "--trec", "--pr", "--iprec ceil|trec_eval", "--plot FILE.svg",
        "--plot-queries FILE.svg"}},
      {"fuse",
       {"--method rrf|combsum|combmnz", "--rrf-k K", "--depth N", "--run-tag NAME",
        "--output FILE"}},
  };
  for (const ProgramCase& p : programs) {
    SCOPED_TRACE(p.program);
    // One directory serves all three runs of a program, so the emptiness check at the end covers
    // them together.
    ScratchDir dir;
    for (const char* word : {"--help", "-h"}) {
      RunResult help = runIn(dir.path(), programPath(p.program), {word});
      EXPECT_EQ(help.status, 0);
      EXPECT_EQ(help.err, "");
      // rfind with position 0 can match only at the start, so this asks whether the help begins
      // with the usage line.
      EXPECT_EQ(help.out.rfind(std::string("Usage: ") + p.program + " ", 0), 0u) << help.out;
      std::vector<std::string> options = p.options;
      options.insert(options.end(), {"-h, --help", "--version"});
      for (const std::string& option : options) {
        // The leading newline and two spaces tie the match to the start of an option line, and the
        // trailing space stops a longer option from matching. The assertion must end the test on
        // npos, since line + 1 would wrap to 0 below.
        const size_t line = help.out.find("\n  " + option + " ");
        ASSERT_NE(line, std::string::npos) << option;
        // One line each, within 80 columns: the next line is the next
        // option or the blank line after them.
        const size_t end = help.out.find('\n', line + 1);
        EXPECT_LE(end - line - 1, 80u) << option;
        // A description wrapped onto a second, deeper indented line matches neither form and
        // fails.
        EXPECT_TRUE(help.out.compare(end, 4, "\n  -") == 0 || help.out.compare(end, 2, "\n\n") == 0)
            << option;
      }
      // Three example lines close the text.
      const size_t example = help.out.rfind("\nExample:\n");
      ASSERT_NE(example, std::string::npos);
      // 10 is the length of "\nExample:\n", so lines starts at the first example. Counting
      // newlines means that the third line must end with one too.
      const std::string lines = help.out.substr(example + 10);
      EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
    }
    RunResult version = runIn(dir.path(), programPath(p.program), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(p.program) + " " + std::string(projectVersion()) + "\n");
    EXPECT_EQ(version.err, "");
    // Nothing was read or written: "--help" is no file name.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

}  // namespace

}  // namespace toolchain
