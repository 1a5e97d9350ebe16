// Output files whose writes fail (each one a link to /dev/full, which takes
// an open but fails every write, as a full disk does): every program must
// report the failure with the documented message and a non-zero status, never
// end with status 0 and a file that is not what it claims to be.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace {

enum class Program { kStopword, kTarnix, kTarnixTrace, kMarlet };

struct FullDiskCase {
  const char* name;
  Program program;
  // The output file (below the sandbox root) that is linked to /dev/full;
  // empty when the command line names /dev/full itself.
  const char* fullFile;
  int status;
  const char* out;
  const char* err;
};

const FullDiskCase kCases[] = {
    {"HashedStopwordFile", Program::kStopword, "work/hashed.dat", 1, "error open file:hashed.dat\n",
     ""},
    {"TermWeightFile", Program::kTarnix, "", 255, "Error opening file: /dev/full\n", ""},
    {"ScratchModelFile", Program::kTarnix, "work/tempmodel.txt", 255,
     "Error creating file: tempmodel.txt\n", ""},
    {"TraceVocabulary", Program::kTarnixTrace, "trace/docs/vocabulary", 255,
     "Error opening file: ../trace/docs/vocabulary\n", ""},
    {"TraceDocumentIndex", Program::kTarnixTrace, "trace/docs/docindex", 255,
     "Error opening file: ../trace/docs/docindex\n", ""},
    {"TraceModel", Program::kTarnixTrace, "trace/docs/model", 255,
     "Error opening file: ../trace/docs/model\n", ""},
    {"QueryVectorFile", Program::kMarlet, "trace/queryvectors/vector.001", 255,
     "Error opening file: \n", ""},
    {"ResultsFile", Program::kMarlet, "tovrin/trel-results.txt", 1, "",
     "Error: Unable to create text file for query answer.\n"
     "marlet: cannot create '../tovrin/trel-results.txt': No space left on device\n"},
    {"CountFile", Program::kMarlet, "trace/queryvectors/query_matrix_count.txt", 1,
     "Error in opening document matrix count file\n",
     "marlet: cannot create '../trace/queryvectors/query_matrix_count.txt': No space left on "
     "device\n"},
};

TEST(FullDiskTest, FailedWritesAreReportedNeverASuccess) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  for (const FullDiskCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox sandbox;
    sandbox.writeStandardCollection();
    if (c.program == Program::kMarlet) {
      sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
      sandbox.writeStandardQueries();
    }
    if (*c.fullFile != '\0') {
      std::filesystem::path link = sandbox.path(c.fullFile);
      std::filesystem::create_directories(link.parent_path());
      std::filesystem::remove(link);
      std::filesystem::create_symlink("/dev/full", link);
    }
    RunResult run;
    switch (c.program) {
      case Program::kStopword:
        run = sandbox.run("stopword", {"../stopwords.txt"});
        break;
      case Program::kTarnix:
        run = sandbox.run("tarnix", {"../docs", "none", "../stopwords.txt",
                                     *c.fullFile != '\0' ? "../weights.txt" : "/dev/full"});
        break;
      case Program::kTarnixTrace:
        run = sandbox.run("tarnix", {"--trace", "../trace", "../docs", "none", "../stopwords.txt",
                                     "../weights.txt"});
        break;
      case Program::kMarlet:
        // Run directly: reading the outputs back would read /dev/full, which
        // never ends.
        run = sandbox.run("marlet",
                          {"--rank", "3", "../queries", "../trace", "../thesaurus.txt", "1", "1"});
        break;
    }
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
