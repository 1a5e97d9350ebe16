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

// The working directory of the process, set to `folder` for the object's
// life and put back when it ends (also when the build throws).
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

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

// Builds of one process share its working directory.
std::mutex& buildMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void buildIndex(const IndexBuildRequest& request) {
  const std::lock_guard<std::mutex> lock(buildMutex());
  makeDirectoryOrFail(request.indexDirectory);
  // Every path is made absolute before the working directory changes.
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
  const WorkingFolder working(scratch.path());
  runBuilder("tarnix", words, [](const std::string& stopwordFile) {
    buildStopwordTable(kStopwordBuckets, stopwordFile, "hashed.dat");
  });
}

}  // namespace toolchain
