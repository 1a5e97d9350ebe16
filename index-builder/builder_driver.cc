#include "index-builder/builder_driver.h"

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
#include "platform/collection_walker.h"
#include "platform/file_system.h"
#include "platform/program_runner.h"

namespace {

constexpr char kTraceOption[] = "--trace";
constexpr char kShardSizeOption[] = "--shard-size";
constexpr char kShardPlanOption[] = "--shard-plan";
constexpr char kShardStepOption[] = "--shard-step";
constexpr char kJobsOption[] = "--jobs";
constexpr char kShardSizeError[] =
    "Error: --shard-size needs a positive integer of at most 30011\n";
// The second line of the capacity errors of one document index.
constexpr char kCapacityHint[] =
    "tarnix: the document index holds at most 30011 documents and 100-byte paths; --shard-size "
    "splits a larger collection\n";
constexpr char kHelpOption[] = "--help";
constexpr char kStopwordProgram[] = "stopword";

constexpr char kHelpText[] =
    "Usage: tarnix [--trace DIR [--shard-size M [--shard-plan]]] pathOne pathTwo stopwordFile\n"
    "              outPutPath\n"
    "\n"
    "Indexes every readable file below the directories pathOne and pathTwo and\n"
    "writes the term weight file outPutPath: one line per term with its weight.\n"
    "Either directory may be the word none, which leaves it out; not both.\n"
    "stopwordFile is a stopword list; when it cannot be read, no stopwords are\n"
    "removed. The scratch files tempmodel.txt and hashed.dat are made in the\n"
    "working directory and removed at the end.\n"
    "\n"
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
    "  --help       print this text.\n";

struct Arguments {
  std::optional<std::string> traceDirectory;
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
  int jobs = 1;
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

[[noreturn]] void usageError(const std::string& invocationName) {
  failOnStderr("Usage: " + invocationName + "Orvane.exe pathOne pathTwo stopwordFile outPutPath\n",
               1);
}

Arguments parseArguments(const std::string& invocationName, std::vector<std::string> words) {
  Arguments parsed;
  // Options stand before the four arguments, each at most once.
  size_t at = 0;
  for (;;) {
    const size_t left = words.size() - at;
    if (left >= 1 && words[at] == kTraceOption && !parsed.traceDirectory.has_value()) {
      if (left < 2) usageError(invocationName);
      parsed.traceDirectory = words[at + 1];
      at += 2;
    } else if (left >= 1 && words[at] == kShardSizeOption && parsed.shardSize == 0) {
      const int64_t size =
          left >= 2 ? positiveNumber(words[at + 1], DocumentIndex::kDocumentSlots) : 0;
      if (size == 0) failOnStderr(kShardSizeError, 1);
      parsed.shardSize = static_cast<int32_t>(size);
      at += 2;
    } else if (left >= 1 && words[at] == kShardPlanOption && !parsed.shardPlan) {
      parsed.shardPlan = true;
      at += 1;
    } else if (left >= 1 && words[at] == kShardStepOption && !parsed.shardStep.has_value()) {
      if (left < 3 || !isShardStep(words[at + 1]) || words[at + 2].empty() ||
          words[at + 2].find_first_not_of("0123456789") != std::string::npos ||
          words[at + 2].size() > 12) {
        failOnStderr("Error: --shard-step needs a step name and number\n", 1);
      }
      parsed.shardStep = words[at + 1];
      parsed.shardStepNumber = std::stoll(words[at + 2]);
      at += 3;
    } else if (left >= 1 && words[at] == kJobsOption && parsed.jobs == 1) {
      const int64_t jobs = left >= 2 ? positiveNumber(words[at + 1], 1024) : 0;
      if (jobs == 0) failOnStderr("Error: --jobs needs a positive integer\n", 1);
      parsed.jobs = static_cast<int>(jobs);
      at += 2;
    } else {
      break;
    }
  }
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(at));
  if (words.size() != 4) usageError(invocationName);
  parsed.pathOne = words[0];
  parsed.pathTwo = words[1];
  parsed.stopwordFile = words[2];
  parsed.outPutPath = words[3];
  const bool sharded = parsed.shardSize > 0;
  if ((parsed.shardPlan || parsed.shardStep.has_value()) && !sharded) {
    failOnStderr("Error: --shard-plan and --shard-step need --shard-size M\n", 1);
  }
  if (parsed.shardPlan && parsed.shardStep.has_value()) usageError(invocationName);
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

void walkDirectories(const Arguments& arguments, const PerFileOperation& perFile) {
  if (arguments.pathOne != kNoDirectory) walkCollection(arguments.pathOne, perFile);
  if (arguments.pathTwo != kNoDirectory) walkCollection(arguments.pathTwo, perFile);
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

ShardBuildSettings shardSettings(const Arguments& arguments, bool skipStopwords) {
  ShardBuildSettings settings;
  settings.traceDirectory = *arguments.traceDirectory;
  settings.shardSize = arguments.shardSize;
  settings.jobs = arguments.jobs;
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

// The run of today: one document index for the whole collection.
void buildSingleIndex(const Arguments& arguments, std::unique_ptr<BuilderState> state) {
  state->documentCount = 0;
  try {
    walkDirectories(arguments, [&](const std::string& path) { buildIndex(*state, path); });
  } catch (const FatalError& error) {
    if (!isCapacityError(error)) throw;
    throw FatalError(error.stream(), error.message() + kCapacityHint, error.status());
  }
  state->vocabulary.writeTermWeights(arguments.outPutPath);
  state->logDocumentCount = static_cast<float>(std::log(static_cast<double>(state->documentCount)));
  state->rowBuilder.reset(state->vocabulary.termCount());

  walkDirectories(arguments, [&](const std::string& path) { buildPostings(*state, path); });
  state->matrix.writeMatrix(kModelScratchFile);

  computeContextLengths(state->vocabulary, kModelScratchFile);
  const std::vector<int32_t> selected = computeTermWeights(state->vocabulary, kModelScratchFile);
  state->vocabulary.writeTermWeights(arguments.outPutPath);
  if (arguments.traceDirectory.has_value()) {
    writeTrace(*state, *arguments.traceDirectory, selected);
    // The manifest of an earlier shard build would hide this index.
    removeFile(childPath(*arguments.traceDirectory, ShardManifest::kFileName));
  }
  removeFile(kModelScratchFile);
}

}  // namespace

int runBuilder(const std::string& invocationName, const std::vector<std::string>& words) {
  if (words.size() == 1 && words[0] == kHelpOption) {
    std::fputs(kHelpText, stdout);
    return 0;
  }
  const Arguments arguments = parseArguments(invocationName, words);
  const bool skipStopwords = !File::openForReading(arguments.stopwordFile).isOpen();
  if (arguments.shardPlan) {
    if (arguments.pathOne == kNoDirectory && arguments.pathTwo == kNoDirectory) {
      failOnStdout("ERROR : Both paths cannot be none/invalid. Exiting.\n", 1);
    }
    printShardPlan(shardSettings(arguments, skipStopwords),
                   childPath(executableDirectory(), "tarnix"));
    return 0;
  }

  auto state = std::make_unique<BuilderState>();
  state->limitPathLength = arguments.traceDirectory.has_value();
  state->skipStopwords = skipStopwords;
  if (state->skipStopwords) {
    std::fputs("warning : Invalid Stopword file. Continuing without stopword removal.", stdout);
  }
  if (arguments.pathOne == kNoDirectory && arguments.pathTwo == kNoDirectory) {
    failOnStdout("ERROR : Both paths cannot be none/invalid. Exiting.\n", 1);
  }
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
    runShardStep(*step, arguments.shardStepNumber, shardSettings(arguments, skipStopwords));
  } else if (arguments.shardSize > 0) {
    state.reset();
    buildShardedIndex(shardSettings(arguments, skipStopwords));
  } else {
    buildSingleIndex(arguments, std::move(state));
  }
  if (startedStopword && lastStep) removeFile(kHashedStopwordFile);
  return 0;
}
