// Inputs that are FIFOs (or other files that are not regular files): a plain
// open of a FIFO without a writer waits for ever, so every input the programs
// read whole is opened without waiting and refused, with a line that says
// why. A stop list or thesaurus that is refused counts as one that cannot be
// read; an index file that is refused ends the run as a missing one does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test-support/output_checks.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

struct FifoCase {
  const char* name;
  const char* fifo;  // below the sandbox root
  const char* program;
  std::vector<std::string> arguments;
  int status;
  std::string out;
  std::string err;
};

const std::vector<std::string> kMarlet = {"--rank",           "3", "../queries", "../trace",
                                          "../thesaurus.txt", "1", "1"};
const std::string kRefused = ": Not a regular file";

TEST(FifoInputTest, AFifoInputIsRefusedAndNeverWaitedFor) {
  const FifoCase kCases[] = {
      {"tarnix stop list",
       "stopwords.txt",
       "tarnix",
       {"../docs", "none", "../stopwords.txt", "../weights.txt"},
       0,
       "warning : Invalid Stopword file. Continuing without stopword removal.",
       "tarnix: cannot read '../stopwords.txt'" + kRefused + "\n"},
      {"stopword list",
       "stopwords.txt",
       "stopword",
       {"../stopwords.txt"},
       1,
       "error open file:../stopwords.txt\n",
       "stopword: cannot open '../stopwords.txt'" + kRefused + "\n"},
      {"thesaurus", "thesaurus.txt", "marlet", kMarlet, 0, "",
       "marlet: cannot read thesaurus '../thesaurus.txt'" + kRefused + "; none is used\n"},
      {"vocabulary", "trace/docs/vocabulary", "marlet", kMarlet, 1, "",
       "Error in opening file\nmarlet: cannot open '../trace/docs/vocabulary'" + kRefused + "\n"},
      {"document index", "trace/docs/docindex", "marlet", kMarlet, 1, "",
       "Error: Unable to open document index file.\nmarlet: cannot open "
       "'../trace/docs/docindex'" +
           kRefused + "\n"},
      {"model", "trace/docs/model", "marlet", kMarlet, 255,
       "Error openingfile: ../trace/docs/model\n",
       "marlet: cannot open '../trace/docs/model'" + kRefused + "\n"},
      {"stopword table", "work/hashed.dat", "marlet", kMarlet, 1, "error open file:./hashed.dat\n",
       "marlet: cannot open './hashed.dat'" + kRefused +
           " (stopword writes it into the working directory)\nmarlet: or run marlet with "
           "--stopwords index, which takes the table the index was built with "
           "('../trace/docs/hashed.dat')\n"},
  };
  for (const FifoCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox sandbox;
    sandbox.writeStandardCollection();
    sandbox.writeStandardQueries();
    sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
    const std::string fifo = sandbox.path(c.fifo);
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const RunResult run = sandbox.run(c.program, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(withoutBuildSummary(run.err), c.err);
  }
}

}  // namespace

}  // namespace toolchain
