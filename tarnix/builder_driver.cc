#include "tarnix/builder_driver.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/option_number.h"
#include "base/program_help.h"
#include "concurrency/job_count.h"
#include "index-build/build_settings.h"
#include "index-build/index_output.h"
#include "index-build/shard_build.h"
#include "index-build/shard_plan.h"
#include "index-build/single_build.h"
#include "index-directory/index_analysis.h"
#include "index-directory/index_directory.h"
#include "index-directory/index_postings.h"
#include "index-directory/shard_manifest.h"
#include "index-model/document_index.h"
#include "index-passes/indexing_pass.h"
#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/processor_count.h"
#include "platform/program_runner.h"
#include "record-input/record_options.h"
#include "tarnix/kept_file.h"
#include "text-analysis/hashed_stopword_file.h"

namespace toolchain {

namespace {

constexpr char kTraceOption[] = "--trace";
constexpr char kSplitHyphensOption[] = "--split-hyphens";
constexpr char kJobsOption[] = "--jobs";
constexpr char kShardSizeOption[] = "--shard-size";
constexpr char kShardPlanOption[] = "--shard-plan";
constexpr char kShardStepOption[] = "--shard-step";
constexpr char kPostingsOnlyOption[] = "--postings-only";
// Hidden: bytes of document records pass 1 keeps in memory for pass 2.
constexpr char kTokenBudgetOption[] = "--token-budget";
constexpr WholeRange kTokenBudgetRange{0, int64_t{1} << 50};
constexpr char kShardSizeError[] =
    "Error: --shard-size needs a positive integer of at most 30011\n";
constexpr char kFormatOption[] = "--format";
constexpr char kFieldsOption[] = "--fields";
constexpr char kIdFieldOption[] = "--id-field";
constexpr char kSkipDuplicatesOption[] = "--skip-duplicates";
constexpr char kTitleFieldOption[] = "--title-field";
constexpr char kTitleColumnOption[] = "--title-column";
constexpr char kAutoShardSize[] = "auto";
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
      "manifest DIR/shards). With --trace the default is --shard-size auto: one index\n"
      "when the collection fits one, else the largest shards that fit, said once.\n"
      "--shard-plan prints that build as steps, one command line each, in groups\n"
      "separated by a line \"wait\"; the steps of a group may run at the same time,\n"
      "on machines that share the file system.\n"
      "With --format trec, jsonl or tsv every file holds records, each one document\n"
      "named by its id: TREC <DOC> records (id from <DOCNO>), JSON lines (id from id,\n"
      "_id or docid, text from contents or title and text) or id<TAB>text lines.\n"
      "Files ending in .gz or .zst are read decompressed, in every format.\n",
      {
          {"--trace DIR", "also write marlet's index to DIR (see above)"},
          {"--shard-size M", "with --trace: shards of at most M documents, or auto"},
          {"--shard-plan", "print the shard build as command lines in groups"},
          {"--postings-only",
           "tarnix --postings-only DIR: write DIR's postings and lexicon files only"},
          {"--jobs N", "N threads (default: all processors); same output for any N"},
          {"--split-hyphens", "a hyphen inside a word separates words (see above)"},
          {"--format F", "files (default), trec, jsonl or tsv (see above)"},
          {"--fields LIST", "the record's text from these elements, members or columns"},
          {"--id-field NAME", "with jsonl: the member that holds the id"},
          {"--skip-duplicates", "keep a repeated id's first record (else an error)"},
          {"--title-field F", "with trec or jsonl: the element or member of search's titles"},
          {"--title-column N", "with tsv: the column of search's titles (the id is 1)"},
      },
      "  mkdir -p work tovrin && cd work\n"
      "  tarnix --trace ../index ~/notes none ../stopwords.txt ../weights.txt\n"
      "  stopword ../stopwords.txt && marlet --rank 10 ../queries ../index none 1 1\n",
  };
}

struct Arguments {
  InfoRequest info = InfoRequest::kNone;      // --help or --version was given
  int jobs = 0;                               // N of --jobs N; 0 when not given
  int64_t tokenBudget = kDefaultTokenBudget;  // --token-budget BYTES
  std::optional<std::string> traceDirectory;
  IndexAnalysis analysis;
  std::string pathOne;
  std::string pathTwo;
  std::string stopwordFile;
  std::string outPutPath;
  // --shard-size M: 0 when not given.
  int32_t shardSize = 0;
  bool shardSizeAuto = false;  // --shard-size auto
  RecordOptions records;
  bool shardPlan = false;
  // --shard-step NAME NUMBER: one step of a shard plan.
  std::optional<std::string> shardStep;
  int64_t shardStepNumber = 0;
  // --postings-only DIR: write the postings and lexicon files of the index DIR only.
  std::optional<std::string> postingsOnly;
};

// The values of --shard-size and of the number of --shard-step.
constexpr WholeRange kShardSizeRange{1, DocumentIndex::kDocumentSlots};
constexpr WholeRange kShardStepRange{0, 99999999999};

// The word after words[index], null when there is none.
const char* wordAfter(const std::vector<std::string>& words, size_t index) {
  return index + 1 < words.size() ? words[index + 1].c_str() : nullptr;
}

// The record options that only a record format takes, the column numbers
// of --fields and --title-column with tsv, and the format each title
// option needs.
void checkRecordOptions(const RecordOptions& records, const std::string& titleField,
                        const std::string& titleColumn) {
  const bool recordOnly =
      !records.fields.empty() || !records.idField.empty() || records.skipDuplicates;
  if (recordOnly && !records.records()) {
    failOnStderr(
        "Error: --fields, --id-field and --skip-duplicates need --format trec, jsonl or tsv\n", 1);
  }
  if (!records.idField.empty() && records.format != RecordFormat::kJsonl) {
    failOnStderr("Error: --id-field needs --format jsonl\n", 1);
  }
  if (!titleField.empty() && records.format != RecordFormat::kTrec &&
      records.format != RecordFormat::kJsonl) {
    failOnStderr("Error: --title-field needs --format trec or jsonl (--title-column for tsv)\n", 1);
  }
  if (!titleColumn.empty()) {
    if (records.format != RecordFormat::kTsv) {
      failOnStderr("Error: --title-column needs --format tsv (--title-field for trec, jsonl)\n", 1);
    }
    if (!readWholeNumber(titleColumn, WholeRange{2, 1000000}).has_value()) {
      failOnStderr("Error: --title-column needs a column number from 2 (the id is 1)\n", 1);
    }
  }
  if (records.format == RecordFormat::kTsv) {
    for (const std::string& field : records.fields) {
      if (!readWholeNumber(field, WholeRange{1, 1000000}).has_value()) {
        failOnStderr("Error: --fields with --format tsv needs column numbers (the id is 1)\n", 1);
      }
    }
  }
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
  // --title-field and --title-column, one value in the record options.
  std::string titleField;
  std::string titleColumn;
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
    if (word == kPostingsOnlyOption) {
      // The whole command line: the option, DIR, and --jobs N at most.
      if (next + 1 >= words.size()) failUsage(invocationName);
      parsed.postingsOnly = words[next + 1];
      next += 2;
      continue;
    }
    if (word == kSplitHyphensOption) {
      parsed.analysis.splitHyphens = true;
      ++next;
    } else if (word == kTraceOption) {
      if (next + 1 >= words.size()) failUsage(invocationName);
      parsed.traceDirectory = words[next + 1];
      next += 2;
    } else if (word == kShardSizeOption) {
      const bool automatic = wordAfter(words, next) != nullptr && words[next + 1] == kAutoShardSize;
      parsed.shardSize = automatic
                             ? DocumentIndex::kDocumentSlots
                             : static_cast<int32_t>(wholeOptionValue(
                                   word, wordAfter(words, next), kShardSizeRange, kShardSizeError));
      parsed.shardSizeAuto = automatic;
      next += 2;
    } else if (word == kFormatOption) {
      const std::optional<RecordFormat> format =
          next + 1 < words.size() ? recordFormatNamed(words[next + 1]) : std::nullopt;
      if (!format.has_value()) failOnStderr("Error: --format needs files, trec, jsonl or tsv\n", 1);
      parsed.records.format = *format;
      next += 2;
    } else if (word == kFieldsOption || word == kIdFieldOption) {
      if (next + 1 >= words.size() || fieldList(words[next + 1]).empty()) {
        failOnStderr("Error: " + word + " needs a name\n", 1);
      }
      if (word == kFieldsOption) {
        parsed.records.fields = fieldList(words[next + 1]);
      } else {
        parsed.records.idField = words[next + 1];
      }
      next += 2;
    } else if (word == kTitleFieldOption || word == kTitleColumnOption) {
      if (next + 1 >= words.size() || words[next + 1].empty()) {
        failOnStderr("Error: " + word + " needs a " +
                         (word == kTitleFieldOption ? "name" : "column number") + "\n",
                     1);
      }
      (word == kTitleFieldOption ? titleField : titleColumn) = words[next + 1];
      next += 2;
    } else if (word == kSkipDuplicatesOption) {
      parsed.records.skipDuplicates = true;
      next += 1;
    } else if (word == kShardPlanOption) {
      parsed.shardPlan = true;
      next += 1;
    } else if (word == kShardStepOption) {
      constexpr char kShardStepError[] = "Error: --shard-step needs a step name and number\n";
      if (next + 1 >= words.size() || !isShardStep(words[next + 1])) {
        failOnStderr(kShardStepError, 1);
      }
      parsed.shardStep = words[next + 1];
      parsed.shardStepNumber =
          wholeOptionValue(word, wordAfter(words, next + 1), kShardStepRange, kShardStepError);
      next += 3;
    } else if (word == kTokenBudgetOption) {
      parsed.tokenBudget = wholeOptionValue(word, wordAfter(words, next), kTokenBudgetRange);
      next += 2;
    } else if (word == kJobsOption) {
      parsed.jobs = static_cast<int>(
          wholeOptionValue(word, wordAfter(words, next), kJobsRange, kJobsUsageError));
      next += 2;
    } else {
      break;
    }
  }
  if (parsed.postingsOnly.has_value()) {
    if (next != words.size() || parsed.traceDirectory.has_value() || parsed.shardSize > 0 ||
        parsed.shardPlan || parsed.shardStep.has_value()) {
      failUsage(invocationName);
    }
    return parsed;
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
  checkRecordOptions(parsed.records, titleField, titleColumn);
  parsed.records.titleField = titleColumn.empty() ? titleField : titleColumn;
  return parsed;
}

// --shard-size auto: one document index when the collection fits one (no
// more documents than it places, no path longer than a slot holds), else
// the largest shards that fit, said once on standard error.
// Says once on standard error that the collection is built in the shards
// of `cut`.
void sayDoesNotFit(const ShardPaths& cut) {
  int64_t documents = 0;
  for (const ShardFiles& shard : cut) documents += static_cast<int64_t>(shard.paths.size());
  std::fflush(stdout);
  std::fprintf(stderr,
               "tarnix: the collection does not fit one document index (30011 documents, "
               "100-byte names): %lld documents in %zu %s (--shard-size auto)\n",
               static_cast<long long>(documents), cut.size(), cut.size() == 1 ? "shard" : "shards");
}

void buildFittingIndex(const BuildSettings& settings) {
  // A record collection is read twice in all: one that fits by the single
  // build's two passes, pass 1 cutting it as it reads; one with more
  // records than one document index places by that pass 1 up to the record
  // that opens the second shard, and then by the shard build, whose pass 1
  // goes on from that record.
  if (settings.records.records()) {
    RecordShardStart start(settings);
    if (buildSingleIndexIfFits(settings, &start)) return;
    if (start.counted != nullptr) {
      buildShardedIndex(settings, std::nullopt, &start, sayDoesNotFit);
      return;
    }
  }
  int64_t unreported = 0;
  ShardPaths cut = cutCollection(settings, false, &unreported);
  bool fits = cut.size() == 1;
  for (const std::string& path : cut.front().paths) {
    if (!fits) break;
    fits = path.size() <= kMaxTracedPathBytes;
  }
  if (fits) {
    BuildSettings single = settings;
    single.shardSize = 0;
    single.autoShards = false;
    buildSingleIndex(single);
    return;
  }
  sayDoesNotFit(cut);
  // The cut is the shard build's own unless it met something to report,
  // which the shard build's cut then reports in its place.
  if (unreported == 0) {
    buildShardedIndex(settings, std::move(cut));
  } else {
    buildShardedIndex(settings);
  }
}

// Runs the stopword program on `stopwordFile`; any failure ends the run so
// that an older "hashed.dat" is never used in its place. What the program
// says on standard error (why it failed: "stopword: cannot write
// 'hashed.dat': No space left on device") follows tarnix's own line; a
// program that says nothing gets a detail line with its status. With
// `makeTable` the table is made in this process instead.
void runStopwordProgram(const std::string& stopwordFile, const StopwordTableMaker& makeTable) {
  if (makeTable) {
    makeTable(stopwordFile);
    return;
  }
  std::string program = findProgram(kStopwordProgram);
  // What this program printed so far must reach the console before the
  // child's output.
  std::fflush(stdout);
  std::string errors;
  const int status = program.empty() ? -1 : runProgram(program, {stopwordFile}, &errors);
  if (!errors.empty() && errors.back() != '\n') errors.push_back('\n');
  if (status == 0) {
    std::fputs(errors.c_str(), stderr);
    return;
  }
  std::string detail;
  if (errors.empty()) {
    if (program.empty()) {
      detail = "no stopword program beside tarnix or on PATH";
    } else if (status < 0) {
      detail = "'" + program + "' could not be started or did not exit normally";
    } else {
      detail = "'" + program + "' ended with status " + std::to_string(status);
    }
  }
  failOnStderr("Error: the stopword program failed\n" + errors, 1, std::move(detail));
}

// A directory argument that is not "none" but cannot be listed gets the
// walker's line and a detail line, and is left out like "none": both
// arguments are checked before anything is written. A readable regular
// file is a collection of that one file.
void leaveOutUnlistable(std::string& directory) {
  if (directory == kNoDirectory) return;
  const int failure = checkDirectory(directory);
  if (failure == 0 || classifyEntry(directory).kind == EntryKind::kReadableFile) return;
  std::printf("Invalid File Handle. GetLastError reports %d\n", failure);
  printDetailLine("cannot read directory '" + directory + "': " + errorText(failure));
  directory = kNoDirectory;
}

// The settings of the build `arguments` ask for: the thread count resolved,
// the stopword list tried for reading.
BuildSettings buildSettings(const Arguments& arguments) {
  BuildSettings settings;
  settings.traceDirectory = arguments.traceDirectory;
  settings.shardSize = arguments.shardSize;
  settings.records = arguments.records;
  // With --trace and no --shard-size M, the collection is cut only when it
  // does not fit one document index.
  settings.autoShards =
      arguments.shardSizeAuto || (arguments.traceDirectory.has_value() && arguments.shardSize == 0);
  if (settings.autoShards) settings.shardSize = DocumentIndex::kDocumentSlots;
  settings.jobs = jobCountOf(arguments.jobs, availableProcessors());
  settings.jobsGiven = arguments.jobs > 0;
  settings.pathOne = arguments.pathOne;
  settings.pathTwo = arguments.pathTwo;
  settings.stopwordFile = arguments.stopwordFile;
  settings.outPutPath = arguments.outPutPath;
  settings.skipStopwords = !File::openRegularForReading(arguments.stopwordFile).isOpen();
  settings.analysis = arguments.analysis;
  settings.tokenBudget = arguments.tokenBudget;
  return settings;
}

[[noreturn]] void failBothDirectoriesOut() {
  failOnStdout("ERROR : Both paths cannot be none/invalid. Exiting.\n", 1);
}

bool bothDirectoriesOut(const BuildSettings& settings) {
  return settings.pathOne == kNoDirectory && settings.pathTwo == kNoDirectory;
}

// --shard-plan: prints the plan; writes nothing (the cut step reports what
// the walk meets).
void printPlan(const BuildSettings& settings) {
  if (bothDirectoriesOut(settings)) failBothDirectoriesOut();
  printShardPlan(settings, ShardManifest::join(executableDirectory(), "tarnix"));
}

// --shard-step NAME NUMBER: one step of a plan. The steps may run on
// several machines that share the working folder, so none keeps the
// stopword table in the working folder's "hashed.dat" (the user's, which
// marlet reads): the cut step makes it there as the whole build does, keeps
// a copy in DIR/shard-plan and puts the user's file back; the later steps
// remove stopwords with that copy, which the finish step copies into the
// index and removes with the plan's other files.
void runPlanStep(const std::string& step, int64_t number, const BuildSettings& settings,
                 const StopwordTableMaker& makeTable) {
  const std::string planTable = ShardManifest::join(
      ShardManifest::join(settings.indexDirectory(), kShardPlanFolder), kPlanStopwordFile);
  if (settings.skipStopwords) {
    runShardStep(step, number, settings);
    return;
  }
  if (step == "cut") {
    {
      const KeptFile userTable(settings.scratchFile(kHashedStopwordFile));
      runStopwordProgram(settings.stopwordFile, makeTable);
      makeDirectoryOrFail(ShardManifest::join(settings.indexDirectory(), kShardPlanFolder));
      copyFileOrFail(settings.scratchFile(kHashedStopwordFile), planTable);
    }
    runShardStep(step, number, settings);
    return;
  }
  if (!pathExists(planTable)) {
    failOnStderr("Error: shard step '" + step + "' needs the files of the steps before it\n", 1);
  }
  HashedStopwordFile::useTableAt(planTable);
  runShardStep(step, number, settings);
}

// The whole build in this process, single or sharded. The stopword program
// overwrites "hashed.dat"; one the user had is put back when the run ends,
// however it ends, and one this run made goes.
void runBuild(const BuildSettings& settings, const StopwordTableMaker& makeTable) {
  std::optional<KeptFile> userTable;
  if (!settings.skipStopwords) {
    userTable.emplace(settings.scratchFile(kHashedStopwordFile));
    runStopwordProgram(settings.stopwordFile, makeTable);
  }
  if (settings.autoShards) {
    buildFittingIndex(settings);
  } else if (settings.shardSize > 0) {
    buildShardedIndex(settings);
  } else {
    buildSingleIndex(settings);
  }
}

// Takes the index folder `directory` for this run before anything is
// written there: two runs that write one index from different working
// folders would leave files of both. The count and rows steps of a plan
// (`mode` shared) write files of their own and share it. A folder where no
// lock file can be made (read only, missing) is written without one, and
// the writes report their own failures.
FolderLock lockIndexFolder(const std::string& directory, FolderLock::Mode mode) {
  FolderLock lock = FolderLock::tryAcquire(ShardManifest::join(directory, kWriterLockFile), mode);
  if (lock.busy()) {
    failOnStderr("tarnix: another tarnix run is writing the index folder '" +
                     absolutePath(directory) + "' (pid " + lock.holder() + ")\n",
                 1);
  }
  return lock;
}

// A stop list that is a FIFO or a device would make the stopword program
// wait or read for ever; it counts as a list that cannot be read, and the
// user is told why.
void explainUnreadableStopList(const std::string& stopwordFile) {
  const File list = File::openRegularForReading(stopwordFile);
  if (!list.isOpen() && errno == kNotRegularFileCode) {
    printDetailLine(failureDetail("cannot read", stopwordFile, errno));
  }
}

// With a scratch folder of its own the run reads its stopword table from
// there instead of "./hashed.dat"; the path before it is put back when the
// run ends, however it ends, so that the process's later readers are not
// sent to a folder that is gone.
class TablePathGuard {
 public:
  TablePathGuard(const std::string& path, bool use)
      : previous_(HashedStopwordFile::path()), used_(use) {
    if (used_) HashedStopwordFile::useTableAt(path);
  }
  TablePathGuard(const TablePathGuard&) = delete;
  TablePathGuard& operator=(const TablePathGuard&) = delete;
  ~TablePathGuard() {
    if (used_) HashedStopwordFile::useTableAt(previous_);
  }

 private:
  std::string previous_;
  bool used_;
};

}  // namespace

int runBuilder(const std::string& invocationName, const std::vector<std::string>& words) {
  return runBuilder(invocationName, words, StopwordTableMaker());
}

int runBuilder(const std::string& invocationName, const std::vector<std::string>& words,
               const StopwordTableMaker& makeTable) {
  return runBuilderIn(".", invocationName, words, makeTable);
}

int runBuilderIn(const std::string& scratchFolder, const std::string& invocationName,
                 const std::vector<std::string>& words, const StopwordTableMaker& makeTable) {
  Arguments arguments = parseArguments(invocationName, words);
  if (arguments.info != InfoRequest::kNone) {
    printInfo(arguments.info, tarnixHelp());
    return 0;
  }

  if (arguments.postingsOnly.has_value()) {
    const FolderLock indexLock =
        lockIndexFolder(*arguments.postingsOnly, FolderLock::Mode::kExclusive);
    writeIndexPostings(*arguments.postingsOnly, jobCountOf(arguments.jobs, availableProcessors()));
    return 0;
  }
  BuildSettings settings = buildSettings(arguments);
  settings.scratchFolder = scratchFolder;
  if (arguments.shardPlan) {
    printPlan(settings);
    return 0;
  }
  // One run at a time in this working folder: the scratch files are its.
  // Steps of a shard plan that may run side by side share the folder.
  // marlet looks at this lock before it reads "./hashed.dat".
  const FolderLock::Mode mode = shardStepLockMode(arguments.shardStep);
  const FolderLock folderLock = FolderLock::acquire("tarnix", settings.scratchFolder, mode, true);
  const TablePathGuard tablePath(settings.scratchFile(kHashedStopwordFile), scratchFolder != ".");
  if (settings.skipStopwords) {
    std::fputs("warning : Invalid Stopword file. Continuing without stopword removal.", stdout);
    explainUnreadableStopList(settings.stopwordFile);
  }
  leaveOutUnlistable(settings.pathOne);
  leaveOutUnlistable(settings.pathTwo);
  if (bothDirectoriesOut(settings)) failBothDirectoriesOut();
  // A shard plan's first step prepares the index directory for the others.
  const std::optional<std::string>& step = arguments.shardStep;
  const bool prepares = !step.has_value() || *step == "cut";
  FolderLock indexLock;
  if (settings.traceDirectory.has_value()) {
    if (prepares) makeDirectoryOrFail(*settings.traceDirectory);
    indexLock = lockIndexFolder(*settings.traceDirectory, mode);
  }
  if (settings.traceDirectory.has_value() && prepares) {
    makeDirectoryOrFail(ShardManifest::join(*settings.traceDirectory, kDocsFolder));
    makeDirectoryOrFail(ShardManifest::join(*settings.traceDirectory, kQueryVectorsFolder));
  }
  // A build reads the stopword table once, at its first document, and every
  // pass, shard and thread of it shares that table: the file is not opened
  // again for each document.
  HashedStopwordFile::readOncePerRun(true);
  if (step.has_value()) {
    runPlanStep(*step, arguments.shardStepNumber, settings, makeTable);
  } else {
    runBuild(settings, makeTable);
  }
  return 0;
}

}  // namespace toolchain
