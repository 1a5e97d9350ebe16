// BuildSettings is what one tarnix build takes from its command line: the
// directories it walks, the stopword list, the output files, the threads
// and the analysis. The driver (builder_driver.h) fills it once and hands it
// to the build it runs: the single build (single_build.h), the shard build
// (shard_build.h) or a step of the shard plan (shard_plan.h).
#ifndef INDEX_BUILDER_BUILD_SETTINGS_H_
#define INDEX_BUILDER_BUILD_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index-directory/index_analysis.h"
#include "record-input/record_options.h"
#include "text-analysis/analysis_settings.h"

namespace toolchain {

// The directory keyword that leaves a directory argument out.
inline constexpr char kNoDirectory[] = "none";

// What --token-budget is when not given: 16 MiB (more buys little: the
// records past it are written and read back sequentially).
inline constexpr int64_t kDefaultTokenBudget = int64_t{16} << 20;

struct BuildSettings {
  // --trace DIR: the index directory to write; always set for a shard build.
  std::optional<std::string> traceDirectory;
  // --shard-size M: shards of at most M documents; 0 for a single build.
  int32_t shardSize = 0;
  // --shard-size auto (the default with --trace): the collection is cut
  // only when it does not fit one document index, into the largest shards
  // that fit (shardSize is then the most a document index holds).
  bool autoShards = false;
  // How the files hold the documents (--format, --fields, --id-field,
  // --skip-duplicates).
  RecordOptions records;
  // Worker threads of the passes, at least 1.
  int jobs = 1;
  bool jobsGiven = false;  // --jobs was on the command line
  // The four arguments; a directory is kNoDirectory when left out.
  std::string pathOne;
  std::string pathTwo;
  std::string stopwordFile;
  std::string outPutPath;
  // The stopword list could not be read: no stopword removal.
  bool skipStopwords = false;
  // How the documents are analysed (recorded in DIR/docs/analysis).
  IndexAnalysis analysis;
  // Bytes of pass 1's document records kept in memory for pass 2 (beyond
  // them the records go to scratch files; hidden option --token-budget).
  int64_t tokenBudget = kDefaultTokenBudget;
  // The folder of the run's scratch files and of its lock "tarnix.lock":
  // "." (the working folder) for tarnix; a build run inside another
  // program names a folder of its own, so that it needs no working folder.
  std::string scratchFolder = ".";

  // The path of the scratch file `name`: `name` itself in the working
  // folder, else `name` inside scratchFolder.
  std::string scratchFile(const std::string& name) const {
    return scratchFolder == "." ? name : scratchFolder + "/" + name;
  }

  // The index directory of a build that has one (std::bad_optional_access
  // without --trace, which the command line refuses for a shard build).
  const std::string& indexDirectory() const { return traceDirectory.value(); }

  // The directories the build walks, in order (those that are not
  // kNoDirectory).
  std::vector<std::string> directories() const {
    std::vector<std::string> walked;
    if (pathOne != kNoDirectory) walked.push_back(pathOne);
    if (pathTwo != kNoDirectory) walked.push_back(pathTwo);
    return walked;
  }
};

// The scan settings of the analysis `analysis` records.
inline AnalysisSettings scanSettingsOf(const IndexAnalysis& analysis) {
  return AnalysisSettings{analysis.splitHyphens};
}

}  // namespace toolchain

#endif  // INDEX_BUILDER_BUILD_SETTINGS_H_
