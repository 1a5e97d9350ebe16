#include "python/index_build.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "index-build/index_output.h"
#include "platform/file_system.h"
#include "platform/program_runner.h"
#include "stopword/stopword_table_builder.h"
#include "tarnix/builder_driver.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

namespace {

// The scratch folder, removed with everything in it when the build ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string path) : path_(std::move(path)) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    makeDirectoryOrFail(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Builds of one process share the stopword table's path and the run state
// of the builder.
std::mutex& buildMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void buildIndex(const IndexBuildRequest& request) {
  const std::lock_guard<std::mutex> lock(buildMutex());
  makeDirectoryOrFail(request.indexDirectory);
  // The paths are made absolute, so that the build's messages name files
  // as before.
  const std::string index = absolutePath(request.indexDirectory);
  std::vector<std::string> words{"--trace", index, "--format", request.format};
  if (request.fields.has_value()) {
    std::string joined;
    for (const std::string& field : *request.fields) {
      if (!joined.empty()) joined.push_back(',');
      joined += field;
    }
    words.emplace_back("--fields");
    words.push_back(joined);
  }
  if (request.jobs.has_value()) {
    words.emplace_back("--jobs");
    words.push_back(std::to_string(*request.jobs));
  }
  words.push_back(absolutePath(request.collection));
  words.emplace_back("none");
  words.push_back(absolutePath(request.stopwords));
  words.push_back(index + "/term-weights.txt");

  const ScratchFolder scratch(index + "/.python-build-" + std::to_string(currentProcessId()));
  const std::string table = scratch.path() + "/hashed.dat";
  runBuilderIn(scratch.path(), "tarnix", words, [&table](const std::string& stopwordFile) {
    buildStopwordTable(kStopwordBuckets, stopwordFile, table);
  });
}

}  // namespace toolchain
