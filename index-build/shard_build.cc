#include "index-build/shard_build.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <utility>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "concurrency/ordered_jobs.h"
#include "index-binary/checked_file.h"
#include "index-binary/lexicon_image.h"
#include "index-build/build_summary.h"
#include "index-build/index_output.h"
#include "index-build/shard_term_counts.h"
#include "index-build/staged_docs_folder.h"
#include "index-directory/build_identity.h"
#include "index-directory/index_directory.h"
#include "index-directory/index_lexicon.h"
#include "index-directory/index_origin.h"
#include "index-directory/index_postings.h"
#include "index-directory/long_path_file.h"
#include "index-model/vocabulary_file.h"
#include "index-passes/fingerprint.h"
#include "index-passes/indexing_pass.h"
#include "index-passes/model_pass.h"
#include "index-passes/postings_pass.h"
#include "index-passes/token_store.h"
#include "platform/collection_walker.h"
#include "platform/file_system.h"
#include "platform/terminal.h"
#include "record-input/compressed_input.h"
#include "record-input/index_record_format.h"
#include "text-analysis/document_feed.h"

namespace toolchain {

namespace {

using Join = ShardManifest;

// The scratch file of shard `shard`'s document records, in the run's
// scratch folder.
std::string tokenScratchFile(const BuildSettings& settings, size_t shard) {
  return settings.scratchFile("temptokens-" + std::to_string(shard) + ".bin");
}

}  // namespace

std::vector<std::string> ShardFiles::rowFiles() const {
  std::vector<std::string> files;
  files.reserve(paths.size() - rowElsewhere.size() + laterVisits.size());
  size_t skip = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (skip < rowElsewhere.size() && rowElsewhere[skip] == i) {
      ++skip;
    } else {
      files.push_back(paths[i]);
    }
  }
  files.insert(files.end(), laterVisits.begin(), laterVisits.end());
  return files;
}

ShardCutter::ShardCutter(int32_t shardSize)
    : shard_size_(shardSize), slots_(std::make_unique<DocumentIndex>()) {
  shards_.emplace_back();
}

void ShardCutter::add(const std::string& path) {
  ShardFiles* shard = &shards_.back();
  bool placed = static_cast<int64_t>(shard->paths.size()) < shard_size_ &&
                slots_->tryInsertDocument(path) != -1;
  if (!placed) {
    shards_.emplace_back();
    shard = &shards_.back();
    slots_ = std::make_unique<DocumentIndex>();
    // An empty table places any path in its first probe.
    slots_->tryInsertDocument(path);
  }
  shard->paths.push_back(path);
  if (first_walk_.empty()) return;
  auto [begin, end] = first_walk_.equal_range(Fingerprint::of(path));
  for (auto found = begin; found != end; ++found) {
    const auto [firstShard, position] = found->second;
    if (shards_[firstShard].paths[position] != path) continue;
    // Within one shard the passes find the first visit's row themselves.
    if (firstShard + 1 < shards_.size()) {
      shard->rowElsewhere.push_back(shard->paths.size() - 1);
      shards_[firstShard].laterVisits.push_back(path);
    }
    break;
  }
}

void ShardCutter::beginSecondWalk() {
  for (size_t s = 0; s < shards_.size(); ++s) {
    for (size_t i = 0; i < shards_[s].paths.size(); ++i) {
      first_walk_.emplace(Fingerprint::of(shards_[s].paths[i]), std::make_pair(s, i));
    }
  }
}

ShardPaths ShardCutter::finish() {
  ShardPaths shards;
  shards.swap(shards_);
  shards_.emplace_back();
  slots_ = std::make_unique<DocumentIndex>();
  first_walk_.clear();
  return shards;
}

namespace {

// The cut of a record collection: the ids in record order, each shard
// starting where its first record is.
void cutRecords(const BuildSettings& settings, bool reportEntries, ShardCutter& cutter,
                std::vector<RecordSource::Start>& starts, int64_t& unreported) {
  int64_t skipped = 0;
  auto source = std::make_unique<RecordSource>(settings.directories(), settings.records, &skipped);
  const RecordSource& records = *source;
  DocumentFeed feed(std::move(source), false);
  DocumentFeed::Document document;
  size_t shards = 0;
  while (feed.next(document)) {
    document.throwSourceFailure();
    if (!document.step.isFile) {
      if (reportEntries) {
        reportSkipped(document.step.path, document.step.invalidHandleCode);
      } else {
        ++unreported;
      }
      continue;
    }
    cutter.add(document.step.path);
    if (cutter.shardCount() != shards) {
      shards = cutter.shardCount();
      starts.push_back({document.origin.fileOrdinal, document.origin.offset, document.origin.line,
                        records.checkpointBefore(document.origin.offset)});
    }
  }
  if (reportEntries) {
    reportSkippedDuplicates(skipped);
  } else {
    unreported += skipped;
  }
}

}  // namespace

ShardPaths cutCollection(const BuildSettings& settings, bool reportEntries, int64_t* unreported) {
  ShardCutter cutter(settings.shardSize);
  int64_t unreportedHere = 0;
  if (unreported == nullptr) unreported = &unreportedHere;
  if (settings.records.records()) {
    std::vector<RecordSource::Start> starts;
    cutRecords(settings, reportEntries, cutter, starts, *unreported);
    ShardPaths shards = cutter.finish();
    for (size_t i = 0; i < shards.size(); ++i) {
      shards[i].recordStart = i < starts.size() ? starts[i] : RecordSource::Start{};
    }
    return shards;
  }
  auto walk = [&](const std::string& directory) {
    CollectionWalker walker(directory);
    CollectionWalker::Step step;
    while (walker.next(step)) {
      if (step.isFile) {
        cutter.add(step.path);
      } else if (reportEntries) {
        reportSkipped(step.path, step.invalidHandleCode);
      } else {
        ++*unreported;
      }
    }
  };
  if (settings.pathOne != kNoDirectory) walk(settings.pathOne);
  if (settings.pathTwo != kNoDirectory) {
    if (settings.pathOne != kNoDirectory) cutter.beginSecondWalk();
    walk(settings.pathTwo);
  }
  return cutter.finish();
}

// One reading of a record collection handed to the shards in turn, for the
// build in one process: each shard's documents are the next ones of the
// same stream, so a pass reads the collection once however many shards
// there are, and a compressed file is never decompressed again to reach a
// shard's first record.
//
// Cutting (with a ShardCutter), the stream makes the cut as it reads: a
// shard ends before the record that opens the next shard, which is held
// for that shard; the shards are then read one after the other, since the
// next one is known only once the one before it ends. Otherwise each shard
// takes as many records as the cut gave it, and the shards may be read on
// several threads at once: each waits until the shards before it have
// taken their records, and a shard whose pass ends before it has taken
// them all (it failed) ends the reading of the shards after it.
class SharedRecordStream {
 public:
  // `skippedDuplicates` (may be null) counts the records left out for a
  // repeated id.
  SharedRecordStream(const BuildSettings& settings, int64_t* skippedDuplicates)
      : source_(settings.directories(), settings.records, skippedDuplicates) {}
  SharedRecordStream(const SharedRecordStream&) = delete;
  SharedRecordStream& operator=(const SharedRecordStream&) = delete;

  // Cuts as it reads (ShardCutter::add for each record), reporting the
  // entries that are no readable file as it meets them. Call before the
  // first shard.
  void cutWith(ShardCutter* cutter) { cutter_ = cutter; }

  // For the single build's pass 1 over shard 0 (RecordShardStart): shard 0
  // hands the entries that are no readable file over as documents, for its
  // reader to report, and the later shards' reports wait for
  // releaseReports(), so that a line printed once the cut is known comes
  // before them.
  void handEntriesToFirstShard() { hand_entries_ = true; }

  // Prints the reports held since handEntriesToFirstShard(), in walk order.
  void releaseReports() {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [path, code] : held_reports_) reportSkipped(path, code);
    held_reports_.clear();
    hand_entries_ = false;
  }

  // The documents of shard `shard` (0, 1, ... in turn): cutting, until the
  // cut opens the shard after it; else its `records` records, the entries
  // that are no readable file left out (the cut reported them).
  std::unique_ptr<DocumentFeed::Source> shard(size_t shard, int64_t records) {
    return std::make_unique<View>(*this, shard, records);
  }

  // Waits until shard `shard` has taken its documents, or the reading
  // stopped; returns false when it stopped or, cutting, when the cut opened
  // no shard after it.
  bool waitForShardAfter(size_t shard) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_passed_.wait(lock, [&] { return turn_ > shard || stopped_; });
    return !stopped_ && (cutter_ == nullptr || held_.has_value());
  }

  // Where each shard the cut opened starts (without a checkpoint: a
  // compressed file is not read again from there).
  const std::vector<RecordSource::Start>& starts() const { return starts_; }

  // True when the cut met a record of a compressed file.
  bool metCompressedFile() const { return compressed_; }

 private:
  class View : public DocumentFeed::Source {
   public:
    View(SharedRecordStream& stream, size_t shard, int64_t records)
        : stream_(stream), shard_(shard), left_(records) {}
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    ~View() override { stream_.leave(*this); }
    bool next(DocumentFeed::Document& document) override { return stream_.next(*this, document); }

   private:
    friend class SharedRecordStream;
    SharedRecordStream& stream_;
    const size_t shard_;
    int64_t left_;
    bool done_ = false;  // the shard has taken all it takes
  };

  bool next(View& view, DocumentFeed::Document& document) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (view.done_) return false;
    turn_passed_.wait(lock, [&] { return turn_ == view.shard_ || stopped_; });
    if (stopped_) {
      view.done_ = true;
      return false;
    }
    if (cutter_ != nullptr) return nextCut(view, document);
    for (;;) {
      if (view.left_ == 0) return passTurn(view);
      if (!source_.next(document)) {
        stopped_ = true;
        return passTurn(view);
      }
      if (document.sourceFailure != nullptr) return true;
      if (document.step.isFile) break;
    }
    // The shard's last record: the next shard may read on at once.
    if (--view.left_ == 0) passTurn(view);
    return true;
  }

  bool nextCut(View& view, DocumentFeed::Document& document) {
    if (held_.has_value()) {
      document = std::move(*held_);
      held_.reset();
      return true;
    }
    for (;;) {
      if (!source_.next(document)) return passTurn(view);
      if (document.sourceFailure != nullptr) return true;
      if (document.step.isFile) break;
      if (hand_entries_ && view.shard_ == 0) return true;
      // Reported as it is read, so in walk order whichever shard's thread
      // reads it.
      if (hand_entries_) {
        held_reports_.emplace_back(document.step.path, document.step.invalidHandleCode);
      } else {
        reportSkipped(document.step.path, document.step.invalidHandleCode);
      }
    }
    const size_t shards = cutter_->shardCount();
    cutter_->add(document.step.path);
    if (starts_.size() < cutter_->shardCount()) {
      starts_.push_back(
          {document.origin.fileOrdinal, document.origin.offset, document.origin.line, nullptr});
    }
    if (document.origin.fileOrdinal != last_file_) {
      last_file_ = document.origin.fileOrdinal;
      compressed_ = compressed_ ||
                    CompressedInput::kindOf(document.origin.file) != CompressedInput::Kind::kPlain;
    }
    if (cutter_->shardCount() == shards) return true;
    // The first record of the next shard.
    held_.emplace(std::move(document));
    return passTurn(view);
  }

  // Ends `view`'s shard: the next shard's turn. Returns false, the end of
  // the shard's documents.
  bool passTurn(View& view) {
    view.done_ = true;
    turn_ = view.shard_ + 1;
    turn_passed_.notify_all();
    return false;
  }

  // A shard whose pass ends before its documents do ends the reading.
  void leave(View& view) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (view.done_) return;
    stopped_ = true;
    turn_passed_.notify_all();
  }

  RecordSource source_;
  ShardCutter* cutter_ = nullptr;
  std::optional<DocumentFeed::Document> held_;
  std::vector<RecordSource::Start> starts_;
  std::mutex mutex_;
  std::condition_variable turn_passed_;
  size_t turn_ = 0;       // the shard reading now
  bool stopped_ = false;  // the stream ended, or a shard left early
  int64_t last_file_ = -1;
  bool compressed_ = false;
  bool hand_entries_ = false;
  std::vector<std::pair<std::string, int>> held_reports_;
};

RecordShardStart::RecordShardStart(const BuildSettings& settings)
    : tokenMemory(settings.tokenBudget),
      cutter_(settings.shardSize),
      stream_(std::make_unique<SharedRecordStream>(settings, &skippedDuplicates)) {
  stream_->cutWith(&cutter_);
  stream_->handEntriesToFirstShard();
}

RecordShardStart::~RecordShardStart() = default;

std::unique_ptr<DocumentFeed::Source> RecordShardStart::firstShard() {
  return stream_->shard(0, -1);
}

bool RecordShardStart::secondShardOpened() { return stream_->waitForShardAfter(0); }

std::unique_ptr<DocumentFeed::Source> shardSource(const ShardFiles& shard,
                                                  const BuildSettings& settings, bool rows) {
  if (shard.recordStart.has_value()) {
    return std::make_unique<RecordSource>(settings.directories(), settings.records,
                                          *shard.recordStart, shard.paths, shard.recordEnd);
  }
  return std::make_unique<RecordSource>(rows ? shard.rowFiles() : shard.paths);
}

ShardManifest manifestOf(const ShardPaths& shards, int64_t generation) {
  ShardManifest manifest;
  for (size_t i = 0; i < shards.size(); ++i) {
    manifest.shards.push_back({shards.size() == 1
                                   ? std::string(ShardManifest::kWholeDirectory)
                                   : ShardManifest::folderName(static_cast<int64_t>(i), generation),
                               static_cast<int64_t>(shards[i].paths.size())});
  }
  return manifest;
}

int64_t nextShardGeneration(const std::string& indexDirectory) {
  const std::string path = Join::join(indexDirectory, ShardManifest::kFileName);
  if (!pathExists(path)) return 0;
  int64_t highest = 0;
  try {
    for (const ShardManifest::Shard& shard : ShardManifest::read(path).shards) {
      highest = std::max(highest, ShardManifest::generationOf(shard.folder));
    }
  } catch (const FatalError&) {
    // A manifest tarnix did not write names no folder of the first
    // generation that this build could take as its own.
  }
  // Generations count up to 18 digits; past that they start again at 1.
  return highest >= 999999999999999999 ? 1 : highest + 1;
}

std::string shardRowsFolder(const std::string& indexDirectory, const ShardManifest& manifest,
                            size_t index) {
  const ShardManifest::Shard& shard = manifest.shards[index];
  if (shard.folder == ShardManifest::kWholeDirectory) {
    return Join::join(Join::join(indexDirectory, kShardRowsFolder), kDocsFolder);
  }
  return ShardManifest::docsOf(indexDirectory, shard);
}

void clearShardFolders(const std::string& indexDirectory, const ShardManifest& manifest) {
  for (size_t i = 0; i < manifest.shards.size(); ++i) {
    const std::string docs = shardRowsFolder(indexDirectory, manifest, i);
    removeFlatFolder(docs);
    removeFlatFolder(docs.substr(0, docs.rfind('/')));
  }
}

std::unique_ptr<BuilderState> countShard(std::unique_ptr<DocumentFeed::Source> source,
                                         bool skipStopwords, const AnalysisSettings& analysis,
                                         int jobs, TokenStore* tokens) {
  auto state = std::make_unique<BuilderState>();
  state->tokenStore = tokens;
  state->skipStopwords = skipStopwords;
  state->analysis = analysis;
  state->jobs = jobs;
  DocumentFeed feed(std::move(source), !skipStopwords);
  runIndexingPass(*state, feed);
  state->vocabulary.numberTerms();
  return state;
}

namespace {

// Pass 2 over one shard as rowsOfShard runs it, up to its sums: the state
// whose matrix holds the shard's rows. The shard's text files are written
// and measured into `written`, which also gets the postings file's bytes
// (made from the rows in memory, without the build identity).
std::unique_ptr<BuilderState> writeShardRows(const ShardFiles& shard,
                                             std::unique_ptr<DocumentFeed::Source> rows,
                                             TermTrie& vocabulary, int32_t documentCount,
                                             bool skipStopwords, const AnalysisSettings& analysis,
                                             int jobs, const std::string& docsDirectory,
                                             TokenStore* tokens, ShardWritten& written) {
  const std::vector<std::string>& paths = shard.paths;
  auto state = std::make_unique<BuilderState>(vocabulary);
  state->skipStopwords = skipStopwords;
  state->analysis = analysis;
  state->jobs = jobs;
  state->showProgress = false;
  state->tokenStore = tokens;
  for (const std::string& path : paths) state->documents.insertDocument(path);
  state->documentCount = documentCount;
  state->logDocumentCount = static_cast<float>(std::log(static_cast<double>(documentCount)));
  DocumentFeed feed(std::move(rows), !skipStopwords);
  runPostingsPass(*state, feed);

  makeDirectoryOrFail(docsDirectory);
  auto measured = [&](const char* name, const WrittenBytes& bytes) {
    written.files.push_back(BuildIdentity::entryOf(name, bytes));
  };
  // Each writer adds the bytes it writes to a measure of its own.
  WrittenBytes documentIndex;
  state->documents.writeCutDocumentIndex(Join::join(docsDirectory, kDocumentIndexFile),
                                         &documentIndex);
  measured(kDocumentIndexFile, documentIndex);
  const std::string longPaths = Join::join(docsDirectory, kLongPathFileName);
  WrittenBytes longPathBytes;
  if (writeLongPathFile(state->documents, longPaths, &longPathBytes)) {
    measured(kLongPathFileName, longPathBytes);
  } else {
    removeFile(longPaths);
  }
  WrittenBytes origins;
  writeDocumentOrigins(state->origins, docsDirectory, &origins);
  if (!state->origins.empty()) measured(kDocumentOriginFile, origins);
  // The rows keep the weights the model file gives back: the postings are
  // made from them as from the file. The build identity is set once every
  // shard's text is written (finishShardBuild).
  WrittenBytes model;
  const int32_t lines =
      state->matrix.writeMatrixAsRead(Join::join(docsDirectory, kModelFile), 1, &model);
  measured(kModelFile, model);
  written.postingsImage =
      shardPostingsImageOfRows(state->matrix, lines, state->documents, model.sample(), jobs);
  return state;
}

}  // namespace

ModelSums rowsOfShard(const ShardFiles& shard, std::unique_ptr<DocumentFeed::Source> rows,
                      TermTrie& vocabulary, int32_t documentCount,
                      const std::vector<int32_t>& selected, bool skipStopwords,
                      const AnalysisSettings& analysis, int jobs, const std::string& docsDirectory,
                      TokenStore* tokens) {
  ShardWritten written;
  const std::unique_ptr<BuilderState> state =
      writeShardRows(shard, std::move(rows), vocabulary, documentCount, skipStopwords, analysis,
                     jobs, docsDirectory, tokens, written);
  // A step of a shard plan: the postings go beside the shard's text now.
  writePostingsImage(docsDirectory, written.postingsImage);
  ModelSums sums(vocabulary.termCount(), selected);
  sums.addRows(state->matrix);
  return sums;
}

void addRowsOfShard(const ShardFiles& shard, std::unique_ptr<DocumentFeed::Source> rows,
                    TermTrie& vocabulary, int32_t documentCount, bool skipStopwords,
                    const AnalysisSettings& analysis, int jobs, const std::string& docsDirectory,
                    TokenStore* tokens, ModelSums& sums, ShardWritten& written) {
  const std::unique_ptr<BuilderState> state =
      writeShardRows(shard, std::move(rows), vocabulary, documentCount, skipStopwords, analysis,
                     jobs, docsDirectory, tokens, written);
  sums.addRowsConcurrently(state->matrix);
}

namespace {

// The docs folder of `shard`, relative to the index directory.
std::string docsOfShard(const ShardManifest::Shard& shard) {
  return shard.folder == ShardManifest::kWholeDirectory
             ? std::string(kDocsFolder)
             : IndexDirectory::docsFolderOf(shard.folder);
}

// The files of one shard's docs folder `docs` (relative), of the text the
// build identity covers or all of them.
std::vector<std::string> shardFiles(const std::string& docs, bool contentOnly) {
  std::vector<std::string> files;
  for (const char* name :
       {kDocumentIndexFile, kModelFile, kPostingsFile, kLongPathFileName, kDocumentOriginFile}) {
    const std::string path = IndexDirectory::entryIn(docs, name);
    if (!contentOnly || BuildIdentity::isContentFile(path)) files.push_back(path);
  }
  return files;
}

}  // namespace

namespace {

using Entries = std::vector<BuildIdentity::Entry>;

// The entry of the file `path` (relative) whose bytes are `bytes`.
void addEntry(Entries& known, std::string path, const WrittenBytes& bytes) {
  known.push_back(BuildIdentity::entryOf(std::move(path), bytes));
}

// The measures `written` took of each shard's files, named by their paths
// relative to the index directory (the one shard's: to the staging root).
void addShardEntries(Entries& known, const ShardManifest& manifest,
                     const std::vector<ShardWritten>& written) {
  for (size_t i = 0; i < manifest.shards.size() && i < written.size(); ++i) {
    for (BuildIdentity::Entry entry : written[i].files) {
      entry.path = IndexDirectory::entryIn(docsOfShard(manifest.shards[i]), entry.path);
      known.push_back(std::move(entry));
    }
  }
}

// The measures of the files `rootPaths` (relative to `root`) and
// `shardPaths` (relative to `directory`), in that order: from `known`
// where it has them, else read.
Entries measured(const std::string& root, const std::vector<std::string>& rootPaths,
                 const std::string& directory, const std::vector<std::string>& shardPaths,
                 bool split, int jobs, const Entries& known) {
  Entries files = BuildIdentity::measure(root, rootPaths, split, true, jobs, known).files;
  for (BuildIdentity::Entry& entry :
       BuildIdentity::measure(directory, shardPaths, split, true, jobs, known).files) {
    files.push_back(std::move(entry));
  }
  return files;
}

// The one shard's files join the new docs folder `docs`.
void moveWholeShard(const std::string& directory, const ShardManifest& manifest,
                    const std::string& docs) {
  const std::string rows = shardRowsFolder(directory, manifest, 0);
  for (const std::string& path : shardFiles(kDocsFolder, false)) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string from = Join::join(rows, name);
    if (pathExists(from) && !renameFile(from, Join::join(docs, name))) {
      const int failure = errno;
      failWith({.kind = ErrorKind::kFolderNotCreated,
                .path = docs,
                .errorNumber = failure,
                .detail = failureDetail("cannot rename '" + from + "' to", Join::join(docs, name),
                                        failure)});
    }
  }
}

// The binary files with the build identity `identity`: the lexicon, made
// from `vocabulary` in memory when `written` is given, else from the
// vocabulary file; each shard's postings, written from `written` (and
// measured into `known`), else stamped in place.
void writeBinaryFiles(const TermTrie& vocabulary, const WrittenBytes& vocabularyText,
                      const ShardManifest& manifest, const BuildSettings& settings,
                      const std::string& root, uint64_t identity,
                      std::vector<ShardWritten>* written, Entries& known) {
  const std::string& directory = settings.indexDirectory();
  const std::string docs = Join::join(root, kDocsFolder);
  const bool whole =
      manifest.shards.size() == 1 && manifest.shards[0].folder == ShardManifest::kWholeDirectory;
  if (written == nullptr) {
    writeLexiconFile(docs, identity, settings.jobs);
    for (const ShardManifest::Shard& shard : manifest.shards) {
      stampPostingsFile(Join::join(whole ? root : directory,
                                   IndexDirectory::entryIn(docsOfShard(shard), kPostingsFile)),
                        identity);
    }
    return;
  }
  std::string lexicon = buildLexiconImageAsRead(vocabulary, LexiconSource{});
  stampVocabularySample(lexicon, vocabularyText.sample());
  CheckedFile::stampBuildIdentity(lexicon, identity);
  writeLexiconImage(docs, lexicon);
  addEntry(known, IndexDirectory::docsEntry(kLexiconFile), WrittenBytes::of(lexicon));
  for (size_t i = 0; i < manifest.shards.size() && i < written->size(); ++i) {
    std::string image = std::move((*written)[i].postingsImage);
    CheckedFile::stampBuildIdentity(image, identity);
    writePostingsImage(whole ? docs : shardRowsFolder(directory, manifest, i), image);
    addEntry(known, IndexDirectory::entryIn(docsOfShard(manifest.shards[i]), kPostingsFile),
             WrittenBytes::of(image));
  }
}

// The files of DIR/docs beside the vocabulary and the binary files, and
// the manifest, each measured into `known` as it is written.
void writeOtherRootFiles(const ShardManifest& manifest, const BuildSettings& settings,
                         const std::string& root, Entries& known) {
  const std::string docs = Join::join(root, kDocsFolder);
  // Each writer adds the bytes it writes to a measure of its own.
  WrittenBytes stopwords;
  writeStopwordTable(settings.skipStopwords, docs, &stopwords);
  addEntry(known, IndexDirectory::docsEntry(kHashedStopwordFile), stopwords);
  if (!settings.analysis.isDefault()) {
    addEntry(known, IndexDirectory::docsEntry(kAnalysisFile),
             WrittenBytes::of(settings.analysis.write(root)));
  }
  const std::string format =
      IndexRecordFormat::write(Join::join(docs, kRecordFormatFile), settings.records);
  if (settings.records.records()) {
    addEntry(known, IndexDirectory::docsEntry(kRecordFormatFile), WrittenBytes::of(format));
  }
  IndexOrigin::write(settings.indexDirectory(), root);
  WrittenBytes manifestBytes;
  manifest.write(Join::join(root, ShardManifest::kFileName), &manifestBytes);
  addEntry(known, ShardManifest::kFileName, manifestBytes);
}

// The paths the build record lists, of the text the build identity covers
// (`contentOnly`) or all: of DIR/docs and the manifest (relative to the
// staging root) into `rootPaths`, of the shards' folders (relative to the
// index directory) into `shardPaths`.
void recordPaths(const ShardManifest& manifest, bool contentOnly,
                 std::vector<std::string>& rootPaths, std::vector<std::string>& shardPaths) {
  const bool whole =
      manifest.shards.size() == 1 && manifest.shards[0].folder == ShardManifest::kWholeDirectory;
  if (contentOnly) {
    rootPaths.push_back(IndexDirectory::docsEntry(kVocabularyFile));
  } else {
    for (const char* name :
         {kVocabularyFile, kLexiconFile, kAnalysisFile, kRecordFormatFile, kHashedStopwordFile}) {
      rootPaths.push_back(IndexDirectory::docsEntry(name));
    }
    rootPaths.emplace_back(ShardManifest::kFileName);
  }
  for (const ShardManifest::Shard& shard : manifest.shards) {
    for (const std::string& path : shardFiles(docsOfShard(shard), contentOnly)) {
      (whole ? rootPaths : shardPaths).push_back(path);
    }
  }
}

}  // namespace

void finishShardBuild(TermTrie& vocabulary, const ModelSums& sums, const ShardManifest& manifest,
                      const BuildSettings& settings, std::vector<ShardWritten>* written) {
  sums.applyTo(vocabulary);
  VocabularyFile::writeTermWeights(vocabulary, settings.outPutPath);
  for (int32_t termId : sums.selected()) vocabulary.setSelected(termId, true);
  const std::string& directory = settings.indexDirectory();
  const bool split = settings.analysis.splitHyphens;
  // DIR/docs and the manifest are made in a staging folder; the shard
  // folders (of a new generation) are in their place already.
  StagedDocsFolder staged(directory);
  const std::string& root = staged.stagingRoot();
  const std::string docs = Join::join(root, kDocsFolder);
  const bool whole =
      manifest.shards.size() == 1 && manifest.shards[0].folder == ShardManifest::kWholeDirectory;
  BuildIdentity record;
  try {
    // Every file written is measured as it is written; the shards' files
    // were when `written` is given.
    Entries known;
    WrittenBytes vocabularyText;
    VocabularyFile::write(vocabulary, Join::join(docs, kVocabularyFile), 1, &vocabularyText);
    addEntry(known, IndexDirectory::docsEntry(kVocabularyFile), vocabularyText);
    if (whole) moveWholeShard(directory, manifest, docs);
    if (written != nullptr) addShardEntries(known, manifest, *written);
    // The text is complete: its identity goes into the binary files.
    std::vector<std::string> rootText;
    std::vector<std::string> shardText;
    recordPaths(manifest, true, rootText, shardText);
    const uint64_t identity =
        BuildIdentity::ofEntries(
            measured(root, rootText, directory, shardText, split, settings.jobs, known), split,
            true)
            .idValue();
    writeBinaryFiles(vocabulary, vocabularyText, manifest, settings, root, identity, written,
                     known);
    writeOtherRootFiles(manifest, settings, root, known);
    // The record: DIR/docs and the manifest from the staging folder, the
    // shards' files from their folders.
    std::vector<std::string> rootFiles;
    std::vector<std::string> shardPaths;
    recordPaths(manifest, false, rootFiles, shardPaths);
    record = BuildIdentity::ofEntries(
        measured(root, rootFiles, directory, shardPaths, split, settings.jobs, known), split, true);
  } catch (const FatalError& error) {
    staged.rethrowForDocs(error);
  }
  staged.commitRecorded(record, true);
  // The shards of the index this one replaced, and the folder of the one
  // shard's rows.
  removeShardFoldersOutside(directory, manifest);
}

namespace {

// Pass 1 of a record collection in shards, one reading of its files for all
// of them (SharedRecordStream), each shard's pass on `jobs` threads and
// `addCounts` given each shard's state in shard order. The shards are
// those of `cut`, or else cut as the files are read; `ranges` tells
// whether pass 2 may read each shard's byte range (no file is compressed
// and the cut, made here, knows every shard's end). With `start` the
// reading and the cut go on from there, shard 0 counted already;
// `cutMade` (may be empty) is given the cut before pass 1 reports anything.
ShardPaths countRecordShards(const BuildSettings& settings, std::optional<ShardPaths> cut, int jobs,
                             std::atomic<int64_t>& tokenMemory,
                             std::vector<std::unique_ptr<TokenStore>>& tokens,
                             const std::function<void(std::unique_ptr<BuilderState>&)>& addCounts,
                             bool& ranges, RecordShardStart* start,
                             const std::function<void(const ShardPaths&)>& cutMade) {
  ranges = false;
  int64_t ownSkipped = 0;
  std::optional<SharedRecordStream> ownStream;
  std::optional<ShardCutter> ownCutter;
  if (start == nullptr) {
    ownStream.emplace(settings, &ownSkipped);
    ownCutter.emplace(settings.shardSize);
    if (!cut.has_value()) ownStream->cutWith(&*ownCutter);
  }
  SharedRecordStream& stream = start != nullptr ? *start->stream_ : *ownStream;
  ShardCutter& cutter = start != nullptr ? start->cutter_ : *ownCutter;
  const int64_t& skipped = start != nullptr ? start->skippedDuplicates : ownSkipped;
  size_t first = 0;
  if (start != nullptr) {
    tokens.push_back(std::move(start->tokens));
    addCounts(start->counted);
    first = 1;
  }
  // Shard i's pass runs on a thread of its own on every thread; once it
  // has taken its documents, shard i + 1's pass reads on while shard i's
  // ends, and the counts are added in shard order.
  std::deque<std::future<std::unique_ptr<BuilderState>>> running;
  for (size_t i = first;; ++i) {
    tokens.push_back(std::make_unique<TokenStore>(tokenMemory, tokenScratchFile(settings, i)));
    // A given cut has reported the entries that are no readable file:
    // they are left out of the shards it gave.
    const int64_t records = cut.has_value() ? static_cast<int64_t>((*cut)[i].paths.size()) : -1;
    running.push_back(std::async(
        std::launch::async,
        [&settings, jobs,
         store = tokens.back().get()](std::unique_ptr<DocumentFeed::Source> source) {
          return countShard(std::move(source), settings.skipStopwords,
                            scanSettingsOf(settings.analysis), jobs, store);
        },
        stream.shard(i, records)));
    const bool more = stream.waitForShardAfter(i) && (!cut.has_value() || i + 1 < cut->size());
    while (running.size() > (more ? 1 : 0)) {
      std::unique_ptr<BuilderState> counted = running.front().get();
      running.pop_front();
      addCounts(counted);
    }
    if (!more) break;
  }
  if (cut.has_value()) return std::move(*cut);
  ShardPaths shards = cutter.finish();
  const std::vector<RecordSource::Start>& starts = stream.starts();
  for (size_t i = 0; i < shards.size(); ++i) {
    shards[i].recordStart = i < starts.size() ? starts[i] : RecordSource::Start{};
    shards[i].recordEnd =
        i + 1 < starts.size()
            ? starts[i + 1]
            : RecordSource::Start{std::numeric_limits<int64_t>::max(), 0, 1, nullptr};
  }
  // A plain file is read again by each shard's pass 2 from its first record
  // to the next shard's, with a seek: the shards' passes run side by side.
  ranges = !stream.metCompressedFile();
  if (cutMade) cutMade(shards);
  stream.releaseReports();
  reportSkippedDuplicates(skipped);
  return shards;
}

}  // namespace

void buildShardedIndex(const BuildSettings& settings, std::optional<ShardPaths> cut,
                       RecordShardStart* start,
                       const std::function<void(const ShardPaths&)>& cutMade) {
  const auto started = std::chrono::steady_clock::now();
  // A record collection is read once by each pass; unless the cut is
  // given, pass 1 makes it as it reads (countRecordShards). A collection of
  // files is cut by its walk, which reads no document, and its shards'
  // passes run side by side.
  const bool oneStream = settings.records.records();
  ShardPaths shards;
  if (!oneStream) shards = cut.has_value() ? std::move(*cut) : cutCollection(settings, true);

  // Pass 1: each shard into a vocabulary of its own, added in shard order.
  TermTrie vocabulary;
  int64_t documentCount = 0;
  BuildSummary summary;
  const int jobs = std::max(settings.jobs, 1);
  // Each shard's documents, kept by its pass 1 for its pass 2.
  std::atomic<int64_t> ownTokenMemory{settings.tokenBudget};
  std::atomic<int64_t>& tokenMemory = start != nullptr ? start->tokenMemory : ownTokenMemory;
  std::vector<std::unique_ptr<TokenStore>> tokens;
  auto addCounts = [&](std::unique_ptr<BuilderState>& counted) {
    addTermCounts(counted->vocabulary, vocabulary);
    documentCount += counted->documentCount;
    summary.bytesRead += counted->bytesRead;
    summary.compressedBytesRead += counted->compressedBytesRead;
    counted.reset();
  };
  // Pass 2 reads each shard's range of the files instead of one stream.
  bool ranges = !oneStream;
  if (oneStream) {
    shards = countRecordShards(settings, std::move(cut), jobs, tokenMemory, tokens, addCounts,
                               ranges, start, cutMade);
  }
  // Shards are spread over the threads; when there are fewer shards than
  // threads, each shard's passes share out the rest.
  const int shardJobs =
      static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), shards.size()));
  const int passJobs = std::max(1, jobs / shardJobs);
  const size_t window = static_cast<size_t>(shardJobs);
  if (!oneStream) {
    std::vector<std::unique_ptr<BuilderState>> counted(shards.size());
    for (size_t i = 0; i < shards.size(); ++i) {
      tokens.push_back(std::make_unique<TokenStore>(tokenMemory, tokenScratchFile(settings, i)));
    }
    runOrderedJobs(
        shards.size(), shardJobs, window,
        [&](size_t i) {
          counted[i] = countShard(shardSource(shards[i], settings, false), settings.skipStopwords,
                                  scanSettingsOf(settings.analysis), passJobs, tokens[i].get());
        },
        [&](size_t i) { addCounts(counted[i]); });
  }
  vocabulary.numberTerms();
  const std::vector<int32_t> selected = selectTerms(vocabulary);
  // The shards go to folders of a new generation: readers keep the index in
  // place until finishShardBuild replaces its manifest.
  const ShardManifest manifest = manifestOf(shards, nextShardGeneration(settings.indexDirectory()));
  clearShardFolders(settings.indexDirectory(), manifest);

  // Pass 2: each shard's rows against the collection's vocabulary, their
  // sums added straight into the collection's (integers: any order gives
  // the same sums), so no shard holds sums over the whole vocabulary.
  ModelSums sums(vocabulary.termCount(), selected);
  std::vector<ShardWritten> written(shards.size());
  int64_t documentsDone = 0;
  auto showDone = [&](size_t i) {
    const int64_t before = documentsDone;
    documentsDone += static_cast<int64_t>(shards[i].paths.size());
    for (int64_t done = (before / kProgressInterval + 1) * kProgressInterval; done <= documentsDone;
         done += kProgressInterval) {
      std::printf("\r*** %lld documents done ***", static_cast<long long>(done));
    }
    std::fflush(stdout);
  };
  // A record collection in a compressed file: the shards take their
  // records in turn from one reading (the entries that are no readable file
  // were reported by pass 1); each shard's pass runs on every thread, and
  // while one shard's files are written the next shard's pass reads on.
  std::optional<SharedRecordStream> rows;
  if (!ranges) rows.emplace(settings, nullptr);
  const int rowJobs = ranges ? passJobs : jobs;
  const int rowShards = ranges ? shardJobs : std::min(shardJobs, 2);
  runOrderedJobs(
      shards.size(), rowShards, static_cast<size_t>(rowShards),
      [&](size_t i) {
        addRowsOfShard(shards[i],
                       ranges ? shardSource(shards[i], settings, true)
                              : rows->shard(i, static_cast<int64_t>(shards[i].paths.size())),
                       vocabulary, static_cast<int32_t>(documentCount), settings.skipStopwords,
                       scanSettingsOf(settings.analysis), rowJobs,
                       shardRowsFolder(settings.indexDirectory(), manifest, i), tokens[i].get(),
                       sums, written[i]);
        tokens[i].reset();
      },
      showDone);
  finishShardBuild(vocabulary, sums, manifest, settings, &written);

  summary.documents = documentCount;
  summary.terms = vocabulary.termCount();
  summary.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  summary.showSeconds = isTerminal(stderr);
  summary.counterShown = documentsDone >= kProgressInterval;
  summary.where = "index in " + settings.indexDirectory() + ", " +
                  std::to_string(manifest.shards.size()) +
                  (manifest.shards.size() == 1 ? " shard" : " shards");
  summary.print();
}

}  // namespace toolchain
