#include "index-builder/builder_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "base/file.h"
#include "index-builder/builder_state.h"
#include "index-builder/indexing_pass.h"
#include "index-builder/model_pass.h"
#include "index-builder/postings_pass.h"
#include "index-builder/shard_build.h"
#include "index-builder/shard_plan.h"
#include "index-store/shard_manifest.h"
#include "platform/file_system.h"
#include "platform/processor_count.h"
#include "platform/program_runner.h"

namespace {

constexpr char kTraceOption[] = "--trace";
constexpr char kJobsOption[] = "--jobs";
constexpr char kShardSizeOption[] = "--shard-size";
constexpr char kShardPlanOption[] = "--shard-plan";
constexpr char kShardStepOption[] = "--shard-step";
constexpr char kShardSizeError[] =
    "Error: --shard-size needs a positive integer of at most 30011\n";
// The second line of the capacity errors of one document index.
constexpr char kCapacityHint[] =
    "tarnix: the document index holds at most 30011 documents and 100-byte paths; --shard-size "
    "splits a larger collection\n";
constexpr char kHelpOption[] = "--help";
constexpr char kEndOfOptions[] = "--";
constexpr char kStopwordProgram[] = "stopword";

constexpr char kHelpText[] =
    "Usage: tarnix [--trace DIR [--shard-size M [--shard-plan]]] [--jobs N] pathOne\n"
    "              pathTwo stopwordFile outPutPath\n"
    "\n"
    "Indexes every readable file below the directories pathOne and pathTwo and\n"
    "writes the term weight file outPutPath: one line per term with its weight.\n"
    "Either directory may be the word none, which leaves it out; not both.\n"
    "stopwordFile is a stopword list; when it cannot be read, no stopwords are\n"
    "removed. The scratch files tempmodel.txt and hashed.dat are made in the\n"
    "working directory and removed at the end.\n"
    "\n"
    "Options (before the four arguments, in any order):\n"
    "  --trace DIR  also write the index directory that marlet reads:\n"
    "               DIR/docs/vocabulary, DIR/docs/docindex and DIR/docs/model,\n"
    "               and create DIR/queryvectors. Document paths may then hold\n"
    "               at most 100 bytes.\n"
    "  --shard-size M  with --trace: index a collection of any size and any path\n"
    "               length in shards of at most M documents (1 to 30011), ranked\n"
    "               as one collection by marlet: DIR/docs/vocabulary for the whole\n"
    "               collection, each shard's docindex and model below\n"
    "               DIR/shard-NNNN/docs, and the manifest DIR/shards.\n"
    "  --shard-plan  print the shard build as steps, one command line each, in\n"
    "               groups separated by a line \"wait\"; the steps of a group may\n"
    "               run at the same time (on machines sharing the file system).\n"
    "  --jobs N     work on N threads (default: every processor this process\n"
    "               may use); every output is the same for every N.\n"
    "  --help       print this text.\n";

// More workers than this are never started, whatever --jobs asks for.
constexpr int kMaxJobs = 256;

struct Arguments {
  bool help = false;
  std::optional<std::string> traceDirectory;
  int jobs = 0;  // 0: not given
  std::string pathOne;
  std::string pathTwo;
  std::string stopwordFile;
  std::string outPutPath;
  // --shard-size M: 0 when not given.
  int32_t shardSize = 0;
  bool shardPlan = false;
  // --shard-step NAME NUMBER: one step of a shard plan.
  std::optional<std::string> shardStep;
  int64_t shardStepNumber = 0;
};

// A decimal number from 1 to `largest`, or 0 when `word` is none.
int64_t positiveNumber(const std::string& word, int64_t largest) {
  if (word.empty() || word.size() > 12) return 0;
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= largest ? value : 0;
}

[[noreturn]] void failUsage(const std::string& invocationName) {
  failOnStderr(
      "Usage: " + invocationName + "Orvane.exe pathOne pathTwo stopwordFile outPutPath\n", 1);
}

// N of "--jobs N": decimal digits only, at least 1 (values beyond kMaxJobs
// count as kMaxJobs); 0 when the text is not such a number.
int parseJobs(std::string_view text) {
  if (text.empty()) return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > kMaxJobs) value = kMaxJobs + 1;
  }
  return value > kMaxJobs ? kMaxJobs : value;
}

// Options stand before the four arguments, in any order (a later one wins);
// "--" ends them. "--trace" needs DIR after it, else the command line is a
// usage error.
Arguments parseArguments(const std::string& invocationName, const std::vector<std::string>& words) {
  Arguments parsed;
  size_t next = 0;
  while (next < words.size()) {
    const std::string& word = words[next];
    if (word == kHelpOption) {
      parsed.help = true;
      return parsed;
    }
    if (word == kEndOfOptions) {
      ++next;
      break;
    }
    if (word == kTraceOption) {
      if (next + 1 >= words.size()) failUsage(invocationName);
      parsed.traceDirectory = words[next + 1];
      next += 2;
    } else if (word == kShardSizeOption) {
      const int64_t size = next + 1 < words.size()
                               ? positiveNumber(words[next + 1], DocumentIndex::kDocumentSlots)
                               : 0;
      if (size == 0) failOnStderr(kShardSizeError, 1);
      parsed.shardSize = static_cast<int32_t>(size);
      next += 2;
    } else if (word == kShardPlanOption) {
      parsed.shardPlan = true;
      next += 1;
    } else if (word == kShardStepOption) {
      if (next + 2 >= words.size() || !isShardStep(words[next + 1]) ||
          positiveNumber("1" + words[next + 2], 999999999999) == 0) {
        failOnStderr("Error: --shard-step needs a step name and number\n", 1);
      }
      parsed.shardStep = words[next + 1];
      parsed.shardStepNumber = std::stoll(words[next + 2]);
      next += 3;
    } else if (word == kJobsOption) {
      parsed.jobs = next + 1 < words.size() ? parseJobs(words[next + 1]) : 0;
      if (parsed.jobs <= 0) failOnStderr("Error: --jobs needs a positive integer\n", 1);
      next += 2;
    } else {
      break;
    }
  }
  if (words.size() - next != 4) failUsage(invocationName);
  parsed.pathOne = words[next];
  parsed.pathTwo = words[next + 1];
  parsed.stopwordFile = words[next + 2];
  parsed.outPutPath = words[next + 3];
  const bool sharded = parsed.shardSize > 0;
  if ((parsed.shardPlan || parsed.shardStep.has_value()) && !sharded) {
    failOnStderr("Error: --shard-plan and --shard-step need --shard-size M\n", 1);
  }
  if (parsed.shardPlan && parsed.shardStep.has_value()) failUsage(invocationName);
  if (sharded && !parsed.traceDirectory.has_value()) {
    failOnStderr("Error: --shard-size needs --trace DIR\n", 1);
  }
  return parsed;
}

std::string childPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

void makeDirectoryOrFail(const std::string& directory) {
  if (!makeDirectories(directory)) {
    failOnStderr("Error: unable to create directory '" + directory + "'\n", 1);
  }
}

// Runs the stopword program on `stopwordFile`; any failure ends the run so
// that an older "hashed.dat" is never used in its place.
void runStopwordProgram(const std::string& stopwordFile) {
  std::string program = findProgram(kStopwordProgram);
  // What this program printed so far must reach the console before the
  // child's output.
  std::fflush(stdout);
  if (program.empty() || runProgram(program, {stopwordFile}) != 0) {
    failOnStderr("Error: the stopword program failed\n", 1);
  }
}

// The directories both passes walk, in order.
std::vector<std::string> walkedDirectories(const Arguments& arguments) {
  std::vector<std::string> directories;
  if (arguments.pathOne != kNoDirectory) directories.push_back(arguments.pathOne);
  if (arguments.pathTwo != kNoDirectory) directories.push_back(arguments.pathTwo);
  return directories;
}

// Copies the file at `from` to `to` byte for byte.
void copyFileOrFail(const std::string& from, const std::string& to) {
  File source = File::openForReading(from);
  if (!source.isOpen()) failOnStderr("Error opening file\n", 1);
  File target = File::openForWriting(to);
  if (!target.isOpen()) failOnStdout("Error opening file: " + to + "\n", -1);
  std::vector<char> buffer(size_t{1} << 20);
  bool ok = true;
  for (;;) {
    size_t got = std::fread(buffer.data(), 1, buffer.size(), source.get());
    if (got > 0) ok = target.write(std::string_view(buffer.data(), got)) && ok;
    if (got < buffer.size()) break;
  }
  if (std::ferror(source.get())) failOnStderr("Error opening file\n", 1);
  if (!target.close() || !ok) failOnStdout("Error opening file: " + to + "\n", -1);
}

void writeTrace(BuilderState& state, const std::string& traceDirectory,
                const std::vector<int32_t>& selected) {
  const std::string docs = childPath(traceDirectory, "docs");
  for (int32_t termId : selected) state.vocabulary.setSelected(termId, true);
  state.vocabulary.writeVocabulary(childPath(docs, "vocabulary"));
  state.documents.writeDocumentIndex(childPath(docs, "docindex"));
  copyFileOrFail(kModelScratchFile, childPath(docs, "model"));
}

ShardBuildSettings shardSettings(const Arguments& arguments, int jobs, bool skipStopwords) {
  ShardBuildSettings settings;
  settings.traceDirectory = *arguments.traceDirectory;
  settings.shardSize = arguments.shardSize;
  settings.jobs = jobs;
  settings.jobsGiven = arguments.jobs > 0;
  settings.pathOne = arguments.pathOne;
  settings.pathTwo = arguments.pathTwo;
  settings.stopwordFile = arguments.stopwordFile;
  settings.outPutPath = arguments.outPutPath;
  settings.skipStopwords = skipStopwords;
  return settings;
}

bool isCapacityError(const FatalError& error) {
  const std::string& message = error.message();
  return message.starts_with("Error: Hashing failed in document index") ||
         message.starts_with("Error: document path longer than 100 bytes");
}

// The run with one document index for the whole collection.
void buildSingleIndex(const Arguments& arguments, BuilderState& state) {
  state.documentCount = 0;
  const std::vector<std::string> directories = walkedDirectories(arguments);
  try {
    runIndexingPass(state, directories);
  } catch (const FatalError& error) {
    if (!isCapacityError(error)) throw;
    throw FatalError(error.stream(), error.message() + kCapacityHint, error.status());
  }
  state.vocabulary.writeTermWeights(arguments.outPutPath);
  state.logDocumentCount = static_cast<float>(std::log(static_cast<double>(state.documentCount)));

  runPostingsPass(state, directories);
  state.matrix.writeMatrix(kModelScratchFile);

  computeContextLengths(state.vocabulary, kModelScratchFile);
  const std::vector<int32_t> selected = computeTermWeights(state.vocabulary, kModelScratchFile);
  state.vocabulary.writeTermWeights(arguments.outPutPath);
  if (arguments.traceDirectory.has_value()) {
    writeTrace(state, *arguments.traceDirectory, selected);
    // The manifest of an earlier shard build would hide this index.
    removeFile(childPath(*arguments.traceDirectory, ShardManifest::kFileName));
  }
  removeFile(kModelScratchFile);
}

}  // namespace

int runBuilder(const std::string& invocationName, const std::vector<std::string>& words) {
  const Arguments arguments = parseArguments(invocationName, words);
  if (arguments.help) {
    std::fputs(kHelpText, stdout);
    return 0;
  }
  const int jobs = arguments.jobs > 0 ? arguments.jobs : std::min(availableProcessors(), kMaxJobs);
  const bool skipStopwords = !File::openForReading(arguments.stopwordFile).isOpen();
  if (arguments.shardPlan) {
    if (arguments.pathOne == kNoDirectory && arguments.pathTwo == kNoDirectory) {
      failOnStdout("ERROR : Both paths cannot be none/invalid. Exiting.\n", 1);
    }
    printShardPlan(shardSettings(arguments, jobs, skipStopwords),
                   childPath(executableDirectory(), "tarnix"));
    return 0;
  }

  auto state = std::make_unique<BuilderState>();
  state->jobs = jobs;
  state->limitPathLength = arguments.traceDirectory.has_value();
  state->skipStopwords = skipStopwords;
  if (state->skipStopwords) {
    std::fputs("warning : Invalid Stopword file. Continuing without stopword removal.", stdout);
  }
  if (arguments.pathOne == kNoDirectory && arguments.pathTwo == kNoDirectory) {
    failOnStdout("ERROR : Both paths cannot be none/invalid. Exiting.\n", 1);
  }
  // A shard plan's first step prepares what the others use, its last step
  // cleans up.
  const std::optional<std::string>& step = arguments.shardStep;
  const bool firstStep = !step.has_value() || *step == "cut";
  const bool lastStep = !step.has_value() || *step == "finish";
  if (arguments.traceDirectory.has_value() && firstStep) {
    makeDirectoryOrFail(*arguments.traceDirectory);
    makeDirectoryOrFail(childPath(*arguments.traceDirectory, "docs"));
    makeDirectoryOrFail(childPath(*arguments.traceDirectory, "queryvectors"));
  }
  const bool startedStopword = !state->skipStopwords;
  if (startedStopword && firstStep) runStopwordProgram(arguments.stopwordFile);

  if (step.has_value()) {
    runShardStep(*step, arguments.shardStepNumber, shardSettings(arguments, jobs, skipStopwords));
  } else if (arguments.shardSize > 0) {
    state.reset();
    buildShardedIndex(shardSettings(arguments, jobs, skipStopwords));
  } else {
    buildSingleIndex(arguments, *state);
  }
  if (startedStopword && lastStep) removeFile(kHashedStopwordFile);
  return 0;
}
