/*
 * Splits a sharded build into separate process runs and prints the shell lines that start them.
 * The steps share no memory: they hand over through files in a plan folder inside the index
 * directory. The cut step writes path lists and a planned manifest, count turns a path list into
 * term counts, merge adds these into one vocabulary, rows builds a shard against it and leaves
 * model sums, and finish adds the sums, puts the index in place and removes the handover files.
 * The steps after the cut start from the planned manifest and end the run when an input is absent,
 * so the order has to be kept.
 */
#include "index-build/shard_plan.h"

#include <cstdio>
#include <vector>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/record_file.h"
#include "index-build/shard_term_counts.h"
#include "index-passes/model_pass.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

using Join = ShardManifest;

constexpr char kCut[] = "cut";
constexpr char kCount[] = "count";
constexpr char kMerge[] = "merge";
constexpr char kRows[] = "rows";
constexpr char kFinish[] = "finish";

std::string planFile(const BuildSettings& settings, const std::string& name) {
  return Join::join(Join::join(settings.indexDirectory(), kShardPlanFolder), name);
}

// For a folder named "shard-0003" the cut after five characters keeps "-0003", so the prefix
// "paths-" gives "paths--0003". Writers and readers both build their names here, which is what
// makes them agree.
std::string numbered(const char* prefix, int64_t index) {
  // The shard's folder number, so the files sort with the shards.
  return std::string(prefix) + ShardManifest::folderName(index).substr(5);
}

std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // A single-quoted shell word cannot hold a quote, so this closes the word, adds an escaped
      // quote and opens it again: a'b becomes 'a'\''b'. An empty word still gives '', which keeps
      // its place among the positional arguments.
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

// The record options of the plan's build, as command-line words (each
// after a blank); none for the files format.
std::string recordOptionWords(const RecordOptions& records) {
  // Indexed by the numeric value of RecordFormat, so the order here must follow that enum and a
  // new format needs its name added.
  static const char* const kFormatNames[] = {"files", "trec", "jsonl", "tsv"};
  if (!records.records()) return "";
  std::string words = std::string(" --format ") + kFormatNames[static_cast<int>(records.format)];
  if (!records.fields.empty()) {
    std::string list;
    for (const std::string& field : records.fields) list += (list.empty() ? "" : ",") + field;
    words += " --fields " + quoted(list);
  }
  if (!records.idField.empty()) words += " --id-field " + quoted(records.idField);
  if (records.skipDuplicates) words += " --skip-duplicates";
  if (!records.titleField.empty()) {
    words +=
        std::string(records.format == RecordFormat::kTsv ? " --title-column " : " --title-field ") +
        quoted(records.titleField);
  }
  return words;
}

[[noreturn]] void missingInput(const std::string& step) {
  failWith({.kind = ErrorKind::kShardStepInputMissing, .value = step});
}

ShardManifest planManifest(const BuildSettings& settings, const std::string& step) {
  const std::string path = planFile(settings, kPlanManifestFile);
  if (!pathExists(path)) missingInput(step);
  return ShardManifest::read(path);
}

// The kinds of the records of a path list (ShardFiles).
constexpr int64_t kDocument = 0;
// These numbers are stored in the path lists that cut writes and that count and rows read, so
// changing one makes the lists of a plan in progress unreadable.
constexpr int64_t kDocumentWithRowElsewhere = 1;
constexpr int64_t kLaterVisit = 2;
// Where a record shard starts: "<file ordinal> <offset> <line>".
constexpr int64_t kRecordStart = 3;

void writeShardFiles(const ShardFiles& shard, const std::string& path) {
  std::string text;
  size_t elsewhere = 0;
  for (size_t i = 0; i < shard.paths.size(); ++i) {
    // One cursor walks rowElsewhere beside the paths, so its positions must be ascending. With
    // four paths and {1, 3}, the second and fourth records get the row-elsewhere kind.
    const bool rowElsewhere =
        elsewhere < shard.rowElsewhere.size() && shard.rowElsewhere[elsewhere] == i;
    if (rowElsewhere) ++elsewhere;
    appendRecord(text, {rowElsewhere ? kDocumentWithRowElsewhere : kDocument}, shard.paths[i]);
  }
  for (const std::string& visit : shard.laterVisits) appendRecord(text, {kLaterVisit}, visit);
  if (shard.recordStart.has_value()) {
    const RecordSource::Start& start = *shard.recordStart;
    appendRecord(text, {kRecordStart},
                 std::to_string(start.fileOrdinal) + " " + std::to_string(start.offset) + " " +
                     std::to_string(start.line));
  }
  writeFileOrFail(path, text);
}

// Record order carries the positions, so paths come back in walk order. The recordEnd of the shard
// is not stored and stays empty here.
ShardFiles readShardFiles(const BuildSettings& settings, int64_t index, const std::string& step) {
  RecordReader reader(planFile(settings, numbered("paths-", index)));
  if (!reader.isOpen()) missingInput(step);
  ShardFiles shard;
  std::vector<int64_t> numbers;
  std::string_view text;
  while (reader.next(1, numbers, text)) {
    if (numbers[0] == kLaterVisit) {
      shard.laterVisits.emplace_back(text);
      continue;
    }
    if (numbers[0] == kRecordStart) {
      RecordSource::Start start;
      long long ordinal = 0;
      unsigned long long offset = 0;
      long long line = 0;
      // The text is copied into a string because sscanf needs a terminating null, which a
      // string_view does not promise. Fewer than three numbers end the step as if the list were
      // absent.
      if (std::sscanf(std::string(text).c_str(), "%lld %llu %lld", &ordinal, &offset, &line) != 3) {
        missingInput(step);
      }
      start.fileOrdinal = ordinal;
      start.offset = offset;
      start.line = line;
      shard.recordStart = start;
      continue;
    }
    // Must come before the path is appended: the size is then the position this path is about to
    // take, for example 2 when two paths are already in.
    if (numbers[0] == kDocumentWithRowElsewhere) shard.rowElsewhere.push_back(shard.paths.size());
    shard.paths.emplace_back(text);
  }
  if (reader.malformed()) missingInput(step);
  return shard;
}

// The collection's vocabulary as the merge step left it, numbered.
void loadVocabulary(const BuildSettings& settings, TermTrie& vocabulary, const std::string& step) {
  const std::string path = planFile(settings, kPlanVocabularyFile);
  if (!pathExists(path)) missingInput(step);
  readTermCounts(path, vocabulary);
  // Rows and finish both load and number the same file, so the sums one writes fit the vocabulary
  // the other weighs.
  vocabulary.numberTerms();
}

int64_t documentsOf(const ShardManifest& manifest) {
  int64_t documents = 0;
  for (const ShardManifest::Shard& shard : manifest.shards) documents += shard.documents;
  return documents;
}

void checkShard(const ShardManifest& manifest, int64_t index) {
  if (index < 0 || static_cast<size_t>(index) >= manifest.shards.size()) {
    failWith({.kind = ErrorKind::kNoPlannedShard, .count = index});
  }
}

void cutStep(const BuildSettings& settings, int64_t plannedShards) {
  const ShardPaths shards = cutCollection(settings, true);
  // The printed plan has count and rows lines for a fixed number of shards. If the collection
  // changed since and cuts differently, the step ends here, before it has written anything.
  if (static_cast<int64_t>(shards.size()) != plannedShards) {
    failWith({.kind = ErrorKind::kShardCountChanged,
              .count = static_cast<int64_t>(shards.size()),
              .limit = plannedShards});
  }
  const std::string folder = Join::join(settings.indexDirectory(), kShardPlanFolder);
  if (!makeDirectories(folder)) {
    failWith({.kind = ErrorKind::kFolderNotCreated, .path = folder, .errorNumber = errno});
  }
  for (size_t i = 0; i < shards.size(); ++i) {
    writeShardFiles(shards[i], planFile(settings, numbered("paths-", static_cast<int64_t>(i))));
  }
  // The shards go to folders of a new generation, which readers do not see
  // until the finish step replaces the manifest.
  const ShardManifest manifest = manifestOf(shards, nextShardGeneration(settings.indexDirectory()));
  clearShardFolders(settings.indexDirectory(), manifest);
  // Written after the path lists, so in a fresh plan folder a cut that fails earlier leaves no
  // manifest and the later steps stop in planManifest.
  manifest.write(planFile(settings, kPlanManifestFile));
}

void countStep(const BuildSettings& settings, int64_t index) {
  checkShard(planManifest(settings, kCount), index);
  const std::unique_ptr<BuilderState> state =
      countShard(shardSource(readShardFiles(settings, index, kCount), settings, false),
                 settings.skipStopwords, scanSettingsOf(settings.analysis), settings.jobs);
  writeTermCounts(state->vocabulary, planFile(settings, numbered("counts-", index)));
}

void mergeStep(const BuildSettings& settings) {
  const ShardManifest manifest = planManifest(settings, kMerge);
  TermTrie vocabulary;
  // Counts are added by shard index, so the order in which the count steps ended has no effect on
  // the vocabulary.
  for (size_t i = 0; i < manifest.shards.size(); ++i) {
    const std::string path = planFile(settings, numbered("counts-", static_cast<int64_t>(i)));
    if (!pathExists(path)) missingInput(kMerge);
    readTermCounts(path, vocabulary);
  }
  vocabulary.numberTerms();
  writeTermCounts(vocabulary, planFile(settings, kPlanVocabularyFile));
}

void rowsStep(const BuildSettings& settings, int64_t index) {
  const ShardManifest manifest = planManifest(settings, kRows);
  checkShard(manifest, index);
  TermTrie vocabulary;
  loadVocabulary(settings, vocabulary, kRows);
  const ShardFiles shard = readShardFiles(settings, index, kRows);
  const ModelSums sums =
      rowsOfShard(shard, shardSource(shard, settings, true), vocabulary,
                  static_cast<int32_t>(documentsOf(manifest)), selectTerms(vocabulary),
                  settings.skipStopwords, scanSettingsOf(settings.analysis), settings.jobs,
                  shardRowsFolder(settings.indexDirectory(), manifest, static_cast<size_t>(index)));
  sums.write(planFile(settings, numbered("sums-", index)));
}

void finishStep(const BuildSettings& settings) {
  const ShardManifest manifest = planManifest(settings, kFinish);
  TermTrie vocabulary;
  loadVocabulary(settings, vocabulary, kFinish);
  // Sized and selected from the same vocabulary as in the rows steps, so the files added below
  // match it term for term.
  ModelSums sums(vocabulary.termCount(), selectTerms(vocabulary));
  for (size_t i = 0; i < manifest.shards.size(); ++i) {
    const std::string path = planFile(settings, numbered("sums-", static_cast<int64_t>(i)));
    if (!pathExists(path)) missingInput(kFinish);
    sums.addFile(path);
  }
  // Comes before the removals, so a run that ends in this call still has its inputs in the plan
  // folder.
  finishShardBuild(vocabulary, sums, manifest, settings);
  // The files between the steps go; the index directory stays.
  for (size_t i = 0; i < manifest.shards.size(); ++i) {
    for (const char* prefix : {"paths-", "counts-", "sums-"}) {
      removeFile(planFile(settings, numbered(prefix, static_cast<int64_t>(i))));
    }
  }
  removeFile(planFile(settings, kPlanVocabularyFile));
  removeFile(planFile(settings, kPlanManifestFile));
  removeFile(planFile(settings, kPlanStopwordFile));
  removeEmptyDirectory(Join::join(settings.indexDirectory(), kShardPlanFolder));
}

}  // namespace

bool isShardStep(const std::string& name) {
  return name == kCut || name == kCount || name == kMerge || name == kRows || name == kFinish;
}

FolderLock::Mode shardStepLockMode(const std::optional<std::string>& step) {
  // Count and rows steps of different shards run side by side and write files of their own shard.
  // The other steps, and a run without a step, write what all shards share and so need the
  // directory to themselves.
  if (step.has_value() && (*step == kCount || *step == kRows)) return FolderLock::Mode::kShared;
  return FolderLock::Mode::kExclusive;
}

void printShardPlan(const BuildSettings& settings, const std::string& tarnixPath) {
  // The plan is all the output: entries that are no files are reported by
  // the cut step.
  const int64_t shards = static_cast<int64_t>(cutCollection(settings, false).size());
  // Every command changes to the present directory first, so relative paths mean the same wherever
  // the line is run.
  const std::string prefix =
      "cd " + quoted(currentDirectory()) + " && " + quoted(tarnixPath) + " --shard-step ";
  std::string options = " --trace " + quoted(settings.indexDirectory()) + " --shard-size " +
                        std::to_string(settings.shardSize);
  if (settings.jobsGiven) options += " --jobs " + std::to_string(settings.jobs);
  if (settings.analysis.splitHyphens) options += " --split-hyphens";
  options += recordOptionWords(settings.records);
  options += " " + quoted(settings.pathOne) + " " + quoted(settings.pathTwo) + " " +
             quoted(settings.stopwordFile) + " " + quoted(settings.outPutPath) + "\n";
  const std::string total = std::to_string(shards);
  // The "wait" lines are barriers between the stages. Two shards give seven commands: cut, two
  // counts, merge, two rows, finish, with a "wait" between stages. The number after the step name
  // is the shard total for cut, merge and finish, and the shard index for count and rows.
  std::string plan = prefix + kCut + " " + total + options + "wait\n";
  for (int64_t i = 0; i < shards; ++i) {
    plan += prefix;
    plan += kCount;
    plan += " " + std::to_string(i);
    plan += options;
  }
  plan += "wait\n" + prefix + kMerge + " " + total + options + "wait\n";
  for (int64_t i = 0; i < shards; ++i) {
    plan += prefix;
    plan += kRows;
    plan += " " + std::to_string(i);
    plan += options;
  }
  plan += "wait\n" + prefix + kFinish + " " + total + options;
  std::fputs(plan.c_str(), stdout);
}

// The number is the expected shard total for cut and a shard index for count and rows; merge and
// finish ignore it. Any name not matched runs finish, so callers must check it with isShardStep
// first.
void runShardStep(const std::string& name, int64_t number, const BuildSettings& settings) {
  if (name == kCut) {
    cutStep(settings, number);
  } else if (name == kCount) {
    countStep(settings, number);
  } else if (name == kMerge) {
    mergeStep(settings);
  } else if (name == kRows) {
    rowsStep(settings, number);
  } else {
    finishStep(settings);
  }
}

}  // namespace toolchain
