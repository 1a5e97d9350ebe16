#include "index-build/single_build.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/progress_meter.h"
#include "index-binary/checked_file.h"
#include "index-binary/lexicon_image.h"
#include "index-build/build_summary.h"
#include "index-build/early_image_file.h"
#include "index-build/index_output.h"
#include "index-build/shard_build.h"
#include "index-build/staged_docs_folder.h"
#include "index-directory/index_directory.h"
#include "index-directory/index_lexicon.h"
#include "index-directory/index_origin.h"
#include "index-directory/index_postings.h"
#include "index-directory/shard_manifest.h"
#include "index-model/vocabulary_file.h"
#include "index-passes/builder_state.h"
#include "index-passes/indexing_pass.h"
#include "index-passes/model_pass.h"
#include "index-passes/model_sums.h"
#include "index-passes/postings_pass.h"
#include "index-passes/token_store.h"
#include "index-text/written_bytes.h"
#include "platform/file_system.h"
#include "platform/terminal.h"
#include "record-input/index_record_format.h"
#include "text-analysis/document_feed.h"

namespace toolchain {

namespace {

using Join = ShardManifest;

// The scratch file of the document records past the token budget, in the
// working folder.
constexpr char kTokenScratchFile[] = "temptokens.bin";

// The detail line of the capacity errors of one document index.
constexpr char kCapacityDetail[] =
    "the document index holds at most 30011 documents and 100-byte paths; --shard-size splits a "
    "larger collection";

bool isCapacityError(const FatalError& error) { return isCapacityKind(error.kind()); }

// Thrown by pass 1 of a build that runs only if the collection fits one
// document index, once it finds that it does not.
struct CollectionDoesNotFit {};

// Work run on a thread of its own; what it throws is kept for join(), so
// that the caller reports the failures of several lanes in the order one
// thread would meet them.
struct WorkLane {
  std::exception_ptr failure;
  std::jthread thread;  // last: joined before the failure goes

  template <typename Work>
  void start(Work work) {
    thread = std::jthread([this, work = std::move(work)]() mutable {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    });
  }

  // Waits for the work (at once when it has ended or never started) and
  // returns what it threw, null when it threw nothing.
  std::exception_ptr join() {
    if (thread.joinable()) thread.join();
    return failure;
  }
};

// The bytes of one binary file, made on a thread of their own, which may
// go on with other work once it has handed them over.
struct ImageLane {
  std::future<std::string> image;
  std::jthread thread;  // last: joined before the image goes

  // Starts making the bytes with `make`, then runs `after` (which must not
  // throw) on the same thread.
  template <typename Make, typename After>
  void start(Make make, After after) {
    std::promise<std::string> made;
    image = made.get_future();
    thread = std::jthread(
        [made = std::move(made), make = std::move(make), after = std::move(after)]() mutable {
          try {
            made.set_value(make());
          } catch (...) {
            made.set_exception(std::current_exception());
          }
          after();
        });
  }
  template <typename Make>
  void start(Make make) {
    start(std::move(make), [] {});
  }

  // Waits for the bytes and hands them over; rethrows what making them
  // threw.
  std::string take() { return image.get(); }
};

// What runs beside the writes of this thread: the postings file's bytes
// (made from the rows in memory from the time the scratch model file is
// written, beside the model pass, which reads the same rows; the rows are
// emptied once both are done), and from the end of the model pass the term
// weight file and the lexicon's bytes (made from the terms as their
// vocabulary file reads back: buildLexiconImageAsRead), whose vocabulary
// sample and build identity are set once the text files are written.
struct TailLanes {
  WorkLane weights;
  ImageLane postings;
  ImageLane lexicon;
};

// Writes `image` with `write` while its bytes are measured on a thread of
// their own, and returns the measures.
template <typename Write>
WrittenBytes writeMeasured(const std::string& image, Write write) {
  std::future<WrittenBytes> measured =
      std::async(std::launch::async, [&image] { return WrittenBytes::of(image); });
  try {
    write();
  } catch (...) {
    measured.wait();
    throw;
  }
  return measured.get();
}

// Frees `value` on a thread of its own: a big structure whose freeing
// would hold up the files still to be written. The thread ends with it.
template <typename T>
std::jthread releaseBeside(T& value) {
  return std::jthread([gone = std::move(value)]() mutable { T freed = std::move(gone); });
}

// Makes the scratch model file the staged `path`: renamed when both are on
// one file system, else copied.
void moveModelInto(const std::string& scratch, const std::string& path) {
  if (!renameFile(scratch, path)) copyFileOrFail(scratch, path);
}

// The text files of the vocabulary and the documents: the docindex file on
// a lane of its own beside the vocabulary file on this thread (the longest
// text), failures in that order, then the term weight file's lane is
// waited for (a failure of its own leaves the scratch model file where it
// was). Each is measured as it is written; returns the vocabulary file's
// measures.
WrittenBytes writeTextFiles(BuilderState& state, const std::string& docs, StagedDocsFolder& staged,
                            WorkLane& weights) {
  WrittenBytes documentIndex;
  WorkLane documentIndexLane;
  documentIndexLane.start([&] {
    state.documents.writeDocumentIndex(Join::join(docs, kDocumentIndexFile), &documentIndex);
  });
  WrittenBytes vocabularyText;
  VocabularyFile::write(state.vocabulary, Join::join(docs, kVocabularyFile), state.jobs,
                        &vocabularyText);
  if (std::exception_ptr failure = documentIndexLane.join()) std::rethrow_exception(failure);
  if (std::exception_ptr failure = weights.join()) std::rethrow_exception(failure);
  staged.fileWritten(kVocabularyFile, vocabularyText);
  staged.fileWritten(kDocumentIndexFile, documentIndex);
  return vocabularyText;
}

// The model file (the scratch model `scratch`) moved into place and the origins; returns the build
// identity, which the text files now written give.
uint64_t writeModelFiles(const BuilderState& state, const std::string& docs,
                         StagedDocsFolder& staged, const WrittenBytes& model,
                         const std::string& scratch, bool splitHyphens) {
  moveModelInto(scratch, Join::join(docs, kModelFile));
  WrittenBytes origins;
  writeDocumentOrigins(state.origins, docs, &origins);
  if (!state.origins.empty()) staged.fileWritten(kDocumentOriginFile, origins);
  staged.fileWritten(kModelFile, model);
  return staged.contentIdentity(splitHyphens);
}

// The files the build identity does not cover: the stopword table, the
// record format and the origin of the index.
void writeLaterFiles(const BuilderState& state, const std::string& traceDirectory,
                     const std::string& root, const std::string& docs, StagedDocsFolder& staged) {
  WrittenBytes stopwords;
  writeStopwordTable(state.skipStopwords, docs, &stopwords);
  staged.fileWritten(kHashedStopwordFile, stopwords);
  const std::string format =
      IndexRecordFormat::write(Join::join(docs, kRecordFormatFile), state.records);
  if (state.records.records()) staged.fileWritten(kRecordFormatFile, WrittenBytes::of(format));
  IndexOrigin::write(traceDirectory, root);
}

// The build identity the binary files carry, once the text files that
// give it are written; none when writing them failed.
using IdentityFuture = std::shared_future<std::optional<uint64_t>>;

// Hands the build identity to the binary lanes; one that is destroyed
// before it has handed any over hands over none, so that lanes waiting for
// it end.
struct IdentityHandOver {
  std::promise<std::optional<uint64_t>> promise;
  IdentityFuture identity = promise.get_future().share();
  bool handedOver = false;

  void handOver(std::optional<uint64_t> found) {
    handedOver = true;
    promise.set_value(found);
  }
  ~IdentityHandOver() {
    if (!handedOver) promise.set_value(std::nullopt);
  }
};

// The lanes of the binary files, the lexicon (marlet and search map it) and
// the postings, started before the text files are written: each writes its
// image to its temporary as soon as the bytes are made (EarlyImageFile) and
// then waits for the build identity, which this thread finds once the model
// file and the origins are in place after the text files; with the
// identity the head is stamped and the file committed and measured, with
// none the file is left out. The lexicon's lane gives back the terms'
// memory once the text files no longer need them.
struct BinaryLanes {
  WorkLane lexicon;
  WorkLane postings;

  void start(BuilderState& state, const std::string& docs, StagedDocsFolder& staged,
             TailLanes& lanes, const WrittenBytes& vocabularyText, const IdentityFuture& identity) {
    lexicon.start([&state, &docs, &staged, &lanes, &vocabularyText, identity] {
      std::string image = lanes.lexicon.take();
      EarlyImageFile file(IndexDirectory::join(docs, kLexiconFile), image);
      const std::optional<uint64_t> found = identity.get();
      if (!found.has_value()) return;
      const std::jthread release = releaseBeside(state.vocabulary);
      stampVocabularySample(image, vocabularyText.sample());
      CheckedFile::stampBuildIdentity(image, *found);
      staged.fileWritten(kLexiconFile, writeMeasured(image, [&] { file.finish(image); }));
    });
    postings.start([&docs, &staged, &lanes, identity] {
      std::string image = lanes.postings.take();
      EarlyImageFile file(IndexDirectory::join(docs, kPostingsFile), image);
      const std::optional<uint64_t> found = identity.get();
      if (!found.has_value()) return;
      CheckedFile::stampBuildIdentity(image, *found);
      staged.fileWritten(kPostingsFile, writeMeasured(image, [&] { file.finish(image); }));
    });
  }
};

// Once the text files are written: on this thread the model file and the
// origins, which give the build identity that `identity` hands to the
// binary lanes, then the other files. Failures are reported in the order
// of one thread: the lexicon's, then the model's and the origins', the
// postings', the rest.
void writeOtherFiles(BuilderState& state, const std::string& traceDirectory,
                     StagedDocsFolder& staged, BinaryLanes& binary, IdentityHandOver& identity,
                     const WrittenBytes& model, const std::string& modelScratch,
                     bool splitHyphens) {
  const std::string& root = staged.stagingRoot();
  const std::string docs = Join::join(root, kDocsFolder);
  std::exception_ptr filesFailure;
  std::exception_ptr laterFailure;
  try {
    identity.handOver(writeModelFiles(state, docs, staged, model, modelScratch, splitHyphens));
  } catch (...) {
    filesFailure = std::current_exception();
    // The lanes still write, so that a failure of theirs is reported as
    // before; the staged folder is not committed.
    identity.handOver(0);
  }
  if (!filesFailure) {
    try {
      writeLaterFiles(state, traceDirectory, root, docs, staged);
    } catch (...) {
      laterFailure = std::current_exception();
    }
  }
  const std::exception_ptr lexiconFailure = binary.lexicon.join();
  const std::exception_ptr postingsFailure = binary.postings.join();
  for (const std::exception_ptr& failure :
       {lexiconFailure, filesFailure, postingsFailure, laterFailure}) {
    if (failure) std::rethrow_exception(failure);
  }
}

// The index files go to a folder beside DIR/docs that replaces it in one
// rename once all are written, and once the term weight file on its lane
// is: its failure comes first and leaves the index as it was. The
// postings file's bytes and the lexicon's come from their lanes and go to
// their files while the text files are written; the model file is the
// scratch model `modelScratch`, whose bytes `model` measured as they were written. The
// state's vocabulary is left empty once the text files are written. Every
// file is measured for the build record as its bytes are written; none is
// read back. Returns the removal of the replaced docs folder, which runs
// on until it is joined.
std::jthread writeTrace(BuilderState& state, const std::string& traceDirectory,
                        const IndexAnalysis& analysis, TailLanes& lanes, const WrittenBytes& model,
                        const std::string& modelScratch) {
  StagedDocsFolder staged(traceDirectory);
  const std::string& root = staged.stagingRoot();
  const std::string docs = Join::join(root, kDocsFolder);
  WrittenBytes vocabularyText;
  BinaryLanes binary;
  // After the lanes, so that a failure that leaves this function hands over
  // no identity before their threads are joined: they leave their files out.
  IdentityHandOver identity;
  try {
    binary.start(state, docs, staged, lanes, vocabularyText, identity.identity);
    if (!analysis.isDefault()) {
      staged.fileWritten(kAnalysisFile, WrittenBytes::of(analysis.write(root)));
    }
    vocabularyText = writeTextFiles(state, docs, staged, lanes.weights);
    writeOtherFiles(state, traceDirectory, staged, binary, identity, model, modelScratch,
                    analysis.splitHyphens);
  } catch (const FatalError& error) {
    staged.rethrowForDocs(error);
  }
  staged.commit(analysis.splitHyphens, state.jobs);
  return staged.takeRemoval();
}

// What a single build carries from one pass to the next.
struct SingleRun {
  std::unique_ptr<BuilderState> state;
  std::vector<std::string> directories;
  // Pass 2 counts a plain file's bytes by its size; a record or an inflated
  // file has none of its own, and its pass counts items only.
  bool sizedFiles = false;
};

// Pass 1 over the collection, with the progress line of `meter`. With
// `cutSize` above 0 it also cuts the collection as cutCollection does and
// returns false once the cut needs a second shard, a path is longer than a
// slot holds, it meets an entry it would report or any fatal condition.
// With `start` (a record collection) it reads the records of `start`'s
// first shard, which holds the cut, and returns false when it ends before
// the second shard's first record too.
bool runPassOne(SingleRun& run, ProgressMeter& meter, int32_t cutSize, RecordShardStart* start) {
  BuilderState& state = *run.state;
  const bool onlyIfFits = cutSize > 0;
  meter.startPass("pass 1/3 indexing", "documents", 0, 0);
  int64_t bytesShown = 0;
  std::optional<ShardCutter> cutter;
  if (onlyIfFits && start == nullptr) cutter.emplace(cutSize);
  if (onlyIfFits) state.beforeSkippedEntry = [] { throw CollectionDoesNotFit{}; };
  try {
    auto afterDocument = [&](const std::string& path) {
      if (cutter.has_value()) {
        cutter->add(path);
        if (cutter->shardCount() != 1 || path.size() > kMaxTracedPathBytes) {
          throw CollectionDoesNotFit{};
        }
      }
      if (start != nullptr && path.size() > kMaxTracedPathBytes) throw CollectionDoesNotFit{};
      meter.advance(state.bytesRead - bytesShown);
      bytesShown = state.bytesRead;
    };
    if (start != nullptr) {
      DocumentFeed feed(start->firstShard(), !state.skipStopwords);
      runIndexingPass(state, feed, afterDocument);
    } else {
      runIndexingPass(state, run.directories, afterDocument);
    }
  } catch (const CollectionDoesNotFit&) {
    return false;
  } catch (const FatalError& error) {
    if (onlyIfFits) return false;
    if (!isCapacityError(error) || !error.detail().empty()) throw;
    throw error.withDetail(kCapacityDetail);
  }
  state.beforeSkippedEntry = nullptr;
  if (start != nullptr) {
    state.skippedDuplicates = start->skippedDuplicates;
    if (start->secondShardOpened()) return false;
  }
  meter.finishPass();
  reportSkippedDuplicates(state.skippedDuplicates);
  run.sizedFiles = run.sizedFiles && state.compressedBytesRead == 0;
  return true;
}

// Pass 1's term weight file (every weight still 0) would only number the
// terms; a run that died later would leave it in place of the user's file.
// The terms are numbered and `outPutPath` is tried for writing, as that
// write would, but the file is replaced only by the final weights.
void numberTerms(BuilderState& state, const std::string& outPutPath) {
  {
    AtomicFile firstWeights = AtomicFile::create(outPutPath);
    if (!firstWeights.isOpen()) {
      failWith({.kind = ErrorKind::kOutputFileFailed,
                .path = outPutPath,
                .errorNumber = firstWeights.errorCode(),
                .detail = firstWeights.errorDetail()});
    }
  }
  state.vocabulary.numberTerms();
  state.logDocumentCount = static_cast<float>(std::log(static_cast<double>(state.documentCount)));
}

// Pass 2 over the collection, with the progress line of `meter` and, when
// standard output is a terminal, the counter line of documents done.
void runPassTwo(SingleRun& run, ProgressMeter& meter) {
  BuilderState& state = *run.state;
  const bool stdoutIsTerminal = isTerminal(stdout);
  const int64_t collectionBytes = run.sizedFiles ? meter.bytes() : 0;
  auto sizeOf = [&](const std::string& path) {
    return meter.active() && run.sizedFiles ? fileSize(path) : 0;
  };
  meter.startPass("pass 2/3 postings", "documents", state.documentCount, collectionBytes);
  runPostingsPass(state, run.directories, [&](const std::string& path) {
    if (stdoutIsTerminal && state.documentsDone % kProgressInterval == 0) {
      meter.setPrefix("*** " + std::to_string(state.documentsDone) + " documents done ***");
    }
    meter.advance(sizeOf(path));
  });
  meter.finishPass();
  // On a terminal the counter line of pass 2 ends with its own newline.
  if (stdoutIsTerminal && state.documentsDone >= kProgressInterval) std::fputs("\n", stdout);
}

// Writes the scratch model file of the rows. With an index to write, the
// rows keep the weights the scratch file gives back, `modelText` measures
// it and the returned count is its lines.
int32_t writeScratchModel(BuilderState& state, const std::string& scratch, bool trace,
                          WrittenBytes& modelText) {
  if (!trace) {
    state.matrix.writeMatrix(scratch, state.jobs);
    return 0;
  }
  return state.matrix.writeMatrixAsRead(scratch, state.jobs, &modelText);
}

// Starts making the postings file's bytes from the rows in memory;
// once they are made and `rowsRead` is ready (the model pass has read the
// rows too), the rows are emptied on the same thread.
void startPostingsImage(BuilderState& state, ImageLane& postings, int32_t modelLines,
                        const WrittenBytes& modelText, std::shared_future<void> rowsRead) {
  postings.start(
      [&state, modelLines, sample = modelText.sample()] {
        return postingsImageOfRows(state.matrix, modelLines, state.documents, sample, 0,
                                   state.jobs);
      },
      [&state, rowsRead = std::move(rowsRead)] {
        rowsRead.wait();
        for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) state.matrix.row(r).clear();
      });
}

// The model pass over the rows in memory, as each shard of a shard build
// does (the scratch model file holds the same rows): sets the term weights
// and returns the sums.
ModelSums runPassThree(BuilderState& state, ProgressMeter& meter) {
  meter.startPass("pass 3/3 model (chi-square weights)", "", 0, 0);
  ModelSums sums(state.vocabulary.termCount(), selectTerms(state.vocabulary));
  sums.addRows(state.matrix);
  sums.applyTo(state.vocabulary);
  meter.finishPass();
  return sums;
}

// The term weight file and, with --trace, the index directory, the
// postings file's bytes from `lanes`. Without an index the rows' memory
// goes back first. Returns the removal of the replaced docs folder (see
// writeTrace), empty without an index.
std::jthread writeOutputs(BuilderState& state, const BuildSettings& settings, const ModelSums& sums,
                          TailLanes& lanes, const WrittenBytes& modelText) {
  if (!settings.traceDirectory.has_value()) {
    for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) state.matrix.row(r).clear();
    VocabularyFile::writeTermWeights(state.vocabulary, settings.outPutPath, state.jobs);
    return {};
  }
  // The selected terms are marked before any file of the vocabulary is
  // made (the term weight file does not show the mark).
  for (int32_t termId : sums.selected()) state.vocabulary.setSelected(termId, true);
  lanes.lexicon.start([&] { return buildLexiconImageAsRead(state.vocabulary, LexiconSource{}); });
  lanes.weights.start(
      [&] { VocabularyFile::writeTermWeights(state.vocabulary, settings.outPutPath, state.jobs); });
  std::jthread oldDocsGone;
  try {
    oldDocsGone = writeTrace(state, *settings.traceDirectory, settings.analysis, lanes, modelText,
                             settings.scratchFile(kModelScratchFile));
  } catch (...) {
    if (std::exception_ptr failure = lanes.weights.join()) std::rethrow_exception(failure);
    throw;
  }
  // The manifest of an earlier shard build would hide this index; its
  // shards go after it.
  removeFile(Join::join(*settings.traceDirectory, ShardManifest::kFileName));
  removeShardFoldersOutside(*settings.traceDirectory, ShardManifest{});
  return oldDocsGone;
}

// The single build of `settings`. With `cutSize` above 0, pass 1 also cuts
// the collection into shards of at most `cutSize` documents as
// cutCollection does; when the cut needs a second shard, pass
// 1 meets an entry it would report, a path longer than a slot holds or any
// other fatal condition, the build stops before it has printed anything
// but its live progress line, which it erases, or written a file that
// outlives it (the token store removes its scratch file) and returns false.
//
// With `start` pass 1 reads the records of its first shard; when the cut
// opens a second shard, the state and kept records of pass 1 go to
// `start` for the shard build, which goes on from there.
bool runSingleBuild(const BuildSettings& settings, int32_t cutSize,
                    RecordShardStart* start = nullptr) {
  SingleRun run;
  run.state = std::make_unique<BuilderState>();
  BuilderState& state = *run.state;
  state.analysis = scanSettingsOf(settings.analysis);
  state.jobs = settings.jobs;
  state.limitPathLength = settings.traceDirectory.has_value();
  state.skipStopwords = settings.skipStopwords;
  state.records = settings.records;
  run.directories = settings.directories();
  run.sizedFiles = !settings.records.records();
  // Pass 1 keeps every document's tokens for pass 2.
  std::atomic<int64_t> ownTokenMemory{settings.tokenBudget};
  auto tokens = std::make_unique<TokenStore>(start != nullptr ? start->tokenMemory : ownTokenMemory,
                                             settings.scratchFile(kTokenScratchFile));
  state.tokenStore = tokens.get();

  // Live progress on a terminal only; the closing summary always.
  ProgressMeter meter(terminalOrNull(stderr), terminalWidth(stderr));
  state.liveLine = &meter;
  if (!runPassOne(run, meter, cutSize, start)) {
    if (start != nullptr && start->secondShardOpened()) {
      state.liveLine = nullptr;
      state.tokenStore = nullptr;
      state.vocabulary.numberTerms();
      start->counted = std::move(run.state);
      start->tokens = std::move(tokens);
    }
    return false;
  }
  numberTerms(state, settings.outPutPath);
  runPassTwo(run, meter);
  // Pass 2 has read every record back: the store's memory and scratch file
  // go on a thread of their own, so that the page cache the scratch file
  // held serves the files still to be written.
  state.tokenStore = nullptr;
  const std::jthread tokensGone = releaseBeside(tokens);
  const bool trace = settings.traceDirectory.has_value();
  WrittenBytes modelText;
  const int32_t modelLines =
      writeScratchModel(state, settings.scratchFile(kModelScratchFile), trace, modelText);
  TailLanes lanes;
  // Made after the lanes, so that it goes before them: a run that fails in
  // the model pass lets the postings lane end.
  std::promise<void> rowsRead;
  if (trace)
    startPostingsImage(state, lanes.postings, modelLines, modelText, rowsRead.get_future().share());
  const ModelSums sums = runPassThree(state, meter);
  rowsRead.set_value();
  const int32_t termCount = state.vocabulary.termCount();
  // The replaced docs folder goes while the rest of the run ends; it is
  // gone before this function returns.
  const std::jthread oldDocsGone = writeOutputs(state, settings, sums, lanes, modelText);

  removeFile(settings.scratchFile(kModelScratchFile));
  BuildSummary summary;
  summary.documents = state.documentCount;
  summary.bytesRead = state.bytesRead;
  summary.compressedBytesRead = state.compressedBytesRead;
  summary.terms = termCount;
  summary.seconds = meter.secondsSinceStart();
  summary.showSeconds = meter.active();
  summary.counterShown = state.showProgress && state.documentsDone >= kProgressInterval;
  summary.where =
      trace ? "index in " + *settings.traceDirectory : "term weights in " + settings.outPutPath;
  summary.print();
  return true;
}

}  // namespace

void buildSingleIndex(const BuildSettings& settings) { runSingleBuild(settings, 0); }

bool buildSingleIndexIfFits(const BuildSettings& settings, RecordShardStart* start) {
  BuildSettings single = settings;
  single.shardSize = 0;
  single.autoShards = false;
  return runSingleBuild(single, settings.shardSize, start);
}

}  // namespace toolchain
