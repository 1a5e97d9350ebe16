// Output files whose writes fail: each one a link to /dev/full, which takes
// an open but fails every write, and (run as root) a folder on a small tmpfs
// that is full. Every program must report the failure with the documented
// message and the detail line that says which file and why, with status 1
// (a full disk is the user's to mend), never end with status 0 and a file
// that is not what it claims to be.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

enum class Program { kStopword, kTarnix, kMarlet };

struct FullDiskCase {
  const char* name;
  Program program;
  // The output file (below the sandbox root) that is linked to /dev/full;
  // empty when the command line names /dev/full itself.
  const char* fullFile;
  int status;
  const char* out;
  std::string err;
};

const std::string kFull = ": No space left on device\n";

const FullDiskCase kCases[] = {
    {"HashedStopwordFile", Program::kStopword, "work/hashed.dat", 1, "error open file:hashed.dat\n",
     "stopword: cannot write 'hashed.dat'" + kFull},
    {"TermWeightFile", Program::kTarnix, "", 1, "Error opening file: /dev/full\n",
     "tarnix: cannot write '/dev/full'" + kFull},
    // The index files go to a new folder that replaces DIR/docs whole, so a
    // link in the old folder is never written through: the tmpfs cases below
    // fill the disk under the index instead.
    {"ScratchModelFile", Program::kTarnix, "work/tempmodel.txt", 1,
     "Error creating file: tempmodel.txt\n", "tarnix: cannot write 'tempmodel.txt'" + kFull},
    {"QueryVectorFile", Program::kMarlet, "trace/queryvectors/vector.001", 1,
     "Error opening file: \n", "marlet: cannot write '../trace/queryvectors/vector.001'" + kFull},
    {"ResultsFile", Program::kMarlet, "tovrin/trel-results.txt", 1, "",
     "Error: Unable to create text file for query answer.\n"
     "marlet: cannot write '../tovrin/trel-results.txt'" +
         kFull},
    {"CountFile", Program::kMarlet, "trace/queryvectors/query_matrix_count.txt", 1,
     "Error in opening document matrix count file\n",
     "marlet: cannot write '../trace/queryvectors/query_matrix_count.txt'" + kFull},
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

// A tmpfs of `kilobytes` KB (64 unless told) mounted on a folder and filled
// (at once unless told), so that every write to it fails as on a full disk;
// unmounted when it goes away.
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::string& folder, int kilobytes = 64, bool fillNow = true)
      : folder_(folder), kilobytes_(kilobytes) {
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (mounted_ && fillNow) fill();
  }
  // Takes what room is left.
  void fill() const {
    std::ofstream filler(folder_ + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < kilobytes_ / 4 && filler.write(block.data(), block.size()); ++i) {
      filler.flush();
    }
  }
  ~FullFileSystem() {
    if (mounted_) ::umount(folder_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  int kilobytes_;
  bool mounted_ = false;
};

struct TmpfsCase {
  const char* name;
  const char* fullFolder;  // below the sandbox root
  const char* program;
  std::vector<std::string> arguments;
  int status;
  const char* out;
  std::string err;
};

TEST(FullDiskTest, AFullFileSystemIsReportedWithTheReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::vector<std::string> marlet = {"--rank",           "3", "../queries", "../trace",
                                           "../thesaurus.txt", "1", "1"};
  const TmpfsCase kTmpfsCases[] = {
      {"stopword table",
       "work",
       "stopword",
       {"../stopwords.txt"},
       1,
       "error open file:hashed.dat\n",
       "stopword: cannot write 'hashed.dat'" + kFull},
      {"term weights",
       "full",
       "tarnix",
       {"../docs", "none", "../stopwords.txt", "../full/w.txt"},
       1,
       "Error opening file: ../full/w.txt\n",
       "tarnix: cannot write '../full/w.txt'" + kFull},
      {"index",
       "full",
       "tarnix",
       {"--trace", "../full/trace", "../docs", "none", "../stopwords.txt", "../weights.txt"},
       1,
       "Error opening file: ../full/trace/docs/vocabulary\n",
       "tarnix: cannot write '../full/trace/docs/vocabulary'" + kFull},
      {"shards",
       "full",
       "tarnix",
       {"--trace", "../full/trace", "--shard-size", "2", "../docs", "none", "../stopwords.txt",
        "../weights.txt"},
       1,
       "Error opening file: ../full/trace/shard-0000/docs/docindex\n",
       "tarnix: cannot write '../full/trace/shard-0000/docs/docindex'" + kFull},
      {"run file", "tovrin", "marlet", marlet, 1, "",
       "Error: Unable to create text file for query answer.\n"
       "marlet: cannot write '../tovrin/trel-results.txt'" +
           kFull},
      {"query vectors", "trace/queryvectors", "marlet", marlet, 1, "Error opening file: \n",
       "marlet: cannot write '../trace/queryvectors/vector.001'" + kFull},
      // tarnix passes on why its stopword run failed.
      {"tarnix's stopword table",
       "work",
       "tarnix",
       {"../docs", "none", "../stopwords.txt", "../weights.txt"},
       1,
       "error open file:hashed.dat\n",
       "Error: the stopword program failed\nstopword: cannot write 'hashed.dat'" + kFull},
      {"marlet's whole disk", "", "marlet", marlet, 1, "Error opening file: \n",
       "marlet: cannot write '../trace/queryvectors/vector.001'" + kFull},
  };
  for (const TmpfsCase& c : kTmpfsCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox sandbox;
    // An empty folder: the whole layout, set up on the tmpfs and then filled.
    const bool wholeDisk = *c.fullFolder == '\0';
    std::optional<FullFileSystem> wholeFull;
    if (wholeDisk) {
      wholeFull.emplace(sandbox.path(""), 16384, false);
      if (!wholeFull->mounted()) GTEST_SKIP() << "this system does not let a tmpfs be mounted";
      for (const char* folder : {"work", "tovrin", "docs", "queries"}) {
        std::filesystem::create_directories(sandbox.path(folder));
      }
    }
    sandbox.writeStandardCollection();
    sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
    sandbox.writeStandardQueries();
    std::filesystem::remove(sandbox.path("work/hashed.dat"));
    const std::string hashed = PipelineSandbox::standardIndex().read("work/hashed.dat");
    std::optional<FullFileSystem> full;
    if (!wholeDisk) {
      full.emplace(sandbox.path(c.fullFolder));
      if (!full->mounted()) GTEST_SKIP() << "this system does not let a tmpfs be mounted";
    }
    if (std::string(c.program) == "marlet") {
      // marlet reads its stopword table from the working folder.
      sandbox.write("work/hashed.dat", hashed);
    }
    if (wholeDisk) wholeFull->fill();
    const RunResult run = sandbox.run(c.program, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace

}  // namespace toolchain
