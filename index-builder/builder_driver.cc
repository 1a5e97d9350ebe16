#include "index-builder/builder_driver.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/job_count.h"
#include "base/file.h"
#include "base/program_help.h"
#include "base/progress_meter.h"
#include "index-builder/builder_state.h"
#include "index-builder/indexing_pass.h"
#include "index-builder/kept_file.h"
#include "index-builder/model_pass.h"
#include "index-builder/postings_pass.h"
#include "index-builder/shard_build.h"
#include "index-builder/shard_plan.h"
#include "index-store/index_analysis.h"
#include "index-store/index_origin.h"
#include "index-store/shard_manifest.h"
#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/processor_count.h"
#include "platform/program_runner.h"
#include "platform/terminal.h"
#include "text-analysis/token_scanner.h"

namespace {

constexpr char kTraceOption[] = "--trace";
constexpr char kSplitHyphensOption[] = "--split-hyphens";
constexpr char kJobsOption[] = "--jobs";
constexpr char kShardSizeOption[] = "--shard-size";
constexpr char kShardPlanOption[] = "--shard-plan";
constexpr char kShardStepOption[] = "--shard-step";
constexpr char kShardSizeError[] =
    "Error: --shard-size needs a positive integer of at most 30011\n";
// The detail line of the capacity errors of one document index.
constexpr char kCapacityDetail[] =
    "the document index holds at most 30011 documents and 100-byte paths; --shard-size splits a "
    "larger collection";
constexpr char kEndOfOptions[] = "--";
constexpr char kStopwordProgram[] = "stopword";

// The --help text; each option is one entry of the table.
ProgramHelp tarnixHelp() {
  return ProgramHelp{
      "tarnix",
      "[options] pathOne pathTwo stopwordFile outPutPath",
      "Indexes every readable file below the directories pathOne and pathTwo and\n"
      "writes the term weight file outPutPath: one line per term with its weight.\n"
      "Either directory may be the word none, which leaves it out; not both.\n"
      "stopwordFile is a stopword list; when it cannot be read, no stopwords are\n"
      "removed. The scratch files tempmodel.txt and hashed.dat are made in the\n"
      "working directory and removed at the end (a hashed.dat that was there\n"
      "before is put back). With --trace DIR it also writes the index that marlet\n"
      "reads (DIR/docs/vocabulary, docindex and model) and creates DIR/queryvectors.\n"
      "With --split-hyphens a hyphen inside a word separates two words (without it,\n"
      "words joined by hyphens are one term); DIR/docs/analysis records the choice,\n"
      "so marlet and search analyse queries the same way. Capacity: 30011 documents,\n"
      "any number with --shard-size M (and --trace): the collection is indexed in\n"
      "shards of at most M documents (1 to 30011), with no limit on path length, and\n"
      "marlet ranks them as one collection (DIR/docs/vocabulary for the whole\n"
      "collection, each shard's docindex and model below DIR/shard-NNNN/docs, the\n"
      "manifest DIR/shards). --shard-plan prints that build as steps, one command line\n"
      "each, in groups separated by a line \"wait\"; the steps of a group may run at\n"
      "the same time, on machines that share the file system.\n",
      {
          {"--trace DIR", "also write marlet's index to DIR (paths of 100 bytes at most)"},
          {"--shard-size M", "with --trace: shards of at most M documents (see above)"},
          {"--shard-plan", "print the shard build as command lines in groups (see above)"},
          {"--jobs N", "N threads (default: all processors); same output for any N"},
          {"--split-hyphens", "a hyphen inside a word separates words (see above)"},
      },
      "  mkdir -p work tovrin && cd work\n"
      "  tarnix --trace ../index ~/notes none ../stopwords.txt ../weights.txt\n"
      "  stopword ../stopwords.txt && marlet --rank 10 ../queries ../index none 1 1\n",
  };
}

struct Arguments {
  InfoRequest info = InfoRequest::kNone;  // --help or --version was given
  int jobs = 0;                           // N of --jobs N; 0 when not given
  std::optional<std::string> traceDirectory;
  IndexAnalysis analysis;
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
  failOnStderr("Usage: " + invocationName + "Orvane.exe pathOne pathTwo stopwordFile outPutPath\n" +
                   tryHelpLine(invocationName),
               1);
}

// Options stand before the four arguments, in any order (a later one wins);
// "--" ends them. "--trace" needs DIR after it, else the command line is a
// usage error; --help and --version among the options answer at once.
Arguments parseArguments(const std::string& invocationName, const std::vector<std::string>& words) {
  Arguments parsed;
  size_t next = 0;
  while (next < words.size()) {
    const std::string& word = words[next];
    if (infoRequest(word) != InfoRequest::kNone) {
      parsed.info = infoRequest(word);
      return parsed;
    }
    if (word == kEndOfOptions) {
      ++next;
      break;
    }
    if (word == kSplitHyphensOption) {
      parsed.analysis.splitHyphens = true;
      ++next;
    } else if (word == kTraceOption) {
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
      parsed.jobs = next + 1 < words.size() ? parseJobCount(words[next + 1]) : 0;
      if (parsed.jobs <= 0) failOnStderr(kJobsUsageError, 1);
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

// A directory argument that is not "none" but cannot be listed gets the
// walker's line and a detail line, and is left out like "none": both
// arguments are checked before anything is written.
void leaveOutUnlistable(std::string& directory) {
  if (directory == kNoDirectory) return;
  const int failure = checkDirectory(directory);
  if (failure == 0) return;
  std::printf("Invalid File Handle. GetLastError reports %d\n", failure);
  printDetailLine("cannot read directory '" + directory + "': " + errorText(failure));
  directory = kNoDirectory;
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
  AtomicFile target = AtomicFile::create(to);
  if (!target.isOpen()) failOnStdout("Error opening file: " + to + "\n", -1);
  std::vector<char> buffer(size_t{1} << 20);
  bool ok = true;
  for (;;) {
    size_t got = std::fread(buffer.data(), 1, buffer.size(), source.get());
    if (got > 0) ok = target.write(std::string_view(buffer.data(), got)) && ok;
    if (got < buffer.size()) break;
  }
  if (std::ferror(source.get())) failOnStderr("Error opening file\n", 1);
  if (!ok || !target.commit()) failOnStdout("Error opening file: " + to + "\n", -1);
}

void writeTrace(BuilderState& state, const std::string& traceDirectory,
                const std::vector<int32_t>& selected, const IndexAnalysis& analysis) {
  const std::string docs = childPath(traceDirectory, kDocsFolder);
  if (!analysis.isDefault()) analysis.write(traceDirectory);
  IndexOrigin::write(traceDirectory);
  for (int32_t termId : selected) state.vocabulary.setSelected(termId, true);
  state.vocabulary.writeVocabulary(childPath(docs, kVocabularyFile), state.jobs);
  state.documents.writeDocumentIndex(childPath(docs, kDocumentIndexFile));
  copyFileOrFail(kModelScratchFile, childPath(docs, kModelFile));
  writeStopwordTable(state.skipStopwords, docs);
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
  settings.analysis = arguments.analysis;
  return settings;
}

bool isCapacityError(const FatalError& error) {
  const std::string& message = error.message();
  return message.starts_with("Error: Hashing failed in document index") ||
         message.starts_with("Error: document path longer than 100 bytes");
}

// "tarnix: 29000 documents, 101.3 MB, 361202 terms, 11.8 s; index in DIR" on
// standard error.
void printSummary(const BuilderState& state, int64_t bytes, double seconds,
                  const std::string& where) {
  char figures[128];
  std::snprintf(figures, sizeof figures, "%d documents, %.1f MB, %d terms, %.1f s; ",
                state.documentCount, static_cast<double>(bytes) / 1e6,
                state.vocabulary.termCount(), seconds);
  std::fflush(stdout);
  std::fprintf(stderr, "tarnix: %s%s\n", figures, where.c_str());
}

}  // namespace

void writeStopwordTable(bool skipStopwords, const std::string& docsDirectory) {
  // The stopword table the run indexed with, so that a query program needs
  // no hashed.dat of its own; an empty table when no stopwords were removed.
  const std::string stopwords = childPath(docsDirectory, kHashedStopwordFile);
  if (!skipStopwords) {
    copyFileOrFail(kHashedStopwordFile, stopwords);
  } else if (!writeFileAtomically(stopwords, "")) {
    failOnStdout("Error opening file: " + stopwords + "\n", -1);
  }
}

int runBuilder(const std::string& invocationName, const std::vector<std::string>& words) {
  Arguments arguments = parseArguments(invocationName, words);
  if (arguments.info != InfoRequest::kNone) {
    printInfo(arguments.info, tarnixHelp());
    return 0;
  }

  const int jobs = jobCountOf(arguments.jobs, availableProcessors());
  const bool skipStopwords = !File::openForReading(arguments.stopwordFile).isOpen();
  if (arguments.shardPlan) {
    // The plan writes nothing; the cut step reports what the walk meets.
    if (arguments.pathOne == kNoDirectory && arguments.pathTwo == kNoDirectory) {
      failOnStdout("ERROR : Both paths cannot be none/invalid. Exiting.\n", 1);
    }
    printShardPlan(shardSettings(arguments, jobs, skipStopwords),
                   childPath(executableDirectory(), "tarnix"));
    return 0;
  }

  auto state = std::make_unique<BuilderState>();
  state->analysis.splitHyphens = arguments.analysis.splitHyphens;
  state->jobs = jobs;
  state->limitPathLength = arguments.traceDirectory.has_value();
  state->skipStopwords = skipStopwords;
  if (state->skipStopwords) {
    std::fputs("warning : Invalid Stopword file. Continuing without stopword removal.", stdout);
  }
  leaveOutUnlistable(arguments.pathOne);
  leaveOutUnlistable(arguments.pathTwo);
  if (arguments.pathOne == kNoDirectory && arguments.pathTwo == kNoDirectory) {
    failOnStdout("ERROR : Both paths cannot be none/invalid. Exiting.\n", 1);
  }
  // A shard plan's first step prepares what the others use, its last step
  // cleans up; the steps between run the passes only.
  const std::optional<std::string>& step = arguments.shardStep;
  const bool firstStep = !step.has_value() || *step == "cut";
  const bool lastStep = !step.has_value() || *step == "finish";
  if (arguments.traceDirectory.has_value() && firstStep) {
    makeDirectoryOrFail(*arguments.traceDirectory);
    makeDirectoryOrFail(childPath(*arguments.traceDirectory, kDocsFolder));
    makeDirectoryOrFail(childPath(*arguments.traceDirectory, kQueryVectorsFolder));
  }
  const bool startedStopword = !state->skipStopwords;
  if (step.has_value()) {
    // The steps run one by one, so no step can keep a user's "hashed.dat"
    // for the others: the cut step makes it and the finish step removes it.
    if (startedStopword && firstStep) runStopwordProgram(arguments.stopwordFile);
    runShardStep(*step, arguments.shardStepNumber, shardSettings(arguments, jobs, skipStopwords));
    if (startedStopword && lastStep) removeFile(kHashedStopwordFile);
    return 0;
  }
  // The stopword program overwrites "hashed.dat"; one the user had is put
  // back when the run ends, however it ends.
  std::optional<KeptFile> userTable;
  if (startedStopword) {
    userTable.emplace(kHashedStopwordFile);
    runStopwordProgram(arguments.stopwordFile);
  }

  if (arguments.shardSize > 0) {
    state.reset();
    buildShardedIndex(shardSettings(arguments, jobs, skipStopwords));
    if (userTable.has_value() && !userTable->kept()) removeFile(kHashedStopwordFile);
    return 0;
  }

  // Live progress and the closing summary, on a terminal only.
  ProgressMeter meter(terminalOrNull(stderr), terminalWidth(stderr));
  const bool stdoutIsTerminal = isTerminal(stdout);
  auto sizeOf = [&](const std::string& path) { return meter.active() ? fileSize(path) : 0; };

  state->documentCount = 0;
  const std::vector<std::string> directories = walkedDirectories(arguments);
  meter.startPass("pass 1/3 indexing", "documents", 0, 0);
  try {
    runIndexingPass(*state, directories,
                    [&](const std::string& path) { meter.advance(sizeOf(path)); });
  } catch (const FatalError& error) {
    if (!isCapacityError(error) || !error.detail().empty()) throw;
    throw FatalError(error.stream(), error.message(), error.status(), kCapacityDetail);
  }
  meter.finishPass();
  const int64_t collectionBytes = meter.bytes();
  // Pass 1's term weight file (every weight still 0) would only number the
  // terms; a run that died later would leave it in place of the user's file.
  // The terms are numbered and outPutPath is tried for writing, as that
  // write would, but the file is replaced only by the final weights.
  {
    AtomicFile firstWeights = AtomicFile::create(arguments.outPutPath);
    if (!firstWeights.isOpen()) failOnStdout("Error opening file: " + arguments.outPutPath + "\n", -1);
  }
  state->vocabulary.numberTerms();
  state->logDocumentCount = static_cast<float>(std::log(static_cast<double>(state->documentCount)));

  meter.startPass("pass 2/3 postings", "documents", state->documentCount, collectionBytes);
  runPostingsPass(*state, directories, [&](const std::string& path) {
    if (stdoutIsTerminal && state->documentsDone % kProgressInterval == 0) {
      meter.setPrefix("*** " + std::to_string(state->documentsDone) + " documents done ***");
    }
    meter.advance(sizeOf(path));
  });
  meter.finishPass();
  // On a terminal the counter line of pass 2 ends with its own newline.
  if (stdoutIsTerminal && state->documentsDone >= kProgressInterval) std::fputs("\n", stdout);
  state->matrix.writeMatrix(kModelScratchFile, state->jobs);

  meter.startPass("pass 3/3 model (chi-square weights)", "", 0, 0);
  computeContextLengths(state->vocabulary, kModelScratchFile);
  const std::vector<int32_t> selected = computeTermWeights(state->vocabulary, kModelScratchFile);
  meter.finishPass();
  state->vocabulary.writeTermWeights(arguments.outPutPath, state->jobs);
  if (arguments.traceDirectory.has_value()) {
    writeTrace(*state, *arguments.traceDirectory, selected, arguments.analysis);
    // The manifest of an earlier shard build would hide this index.
    removeFile(childPath(*arguments.traceDirectory, ShardManifest::kFileName));
  }

  removeFile(kModelScratchFile);
  if (userTable.has_value() && !userTable->kept()) removeFile(kHashedStopwordFile);
  if (meter.active()) {
    printSummary(*state, collectionBytes, meter.secondsSinceStart(),
                 arguments.traceDirectory.has_value()
                     ? "index in " + *arguments.traceDirectory
                     : "term weights in " + arguments.outPutPath);
  }
  return 0;
}
