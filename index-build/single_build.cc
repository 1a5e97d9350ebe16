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

// The postings file's bytes, made from the rows in memory on a thread of
// its own while the term weights and the other index files are written.
struct PostingsImageLane {
  std::string image;
  std::exception_ptr failure;
  std::jthread thread;  // last: joined before the others go

  // Waits for the image and hands it over; rethrows what making it threw.
  std::string take() {
    if (thread.joinable()) thread.join();
    if (failure) std::rethrow_exception(failure);
    return std::move(image);
  }
};

// The lexicon file's bytes, made on a thread of their own from the terms
// as their vocabulary file reads back (buildLexiconImageAsRead) while the
// text files are written; the vocabulary file's sample and the build
// identity are set in them afterwards.
struct LexiconImageLane {
  std::string image;
  std::exception_ptr failure;
  std::jthread thread;  // last: joined before the others go

  // Starts making them from `terms`, which must not change until take().
  void start(const TermTrie& terms) {
    thread = std::jthread([this, &terms] {
      try {
        image = buildLexiconImageAsRead(terms, LexiconSource{});
      } catch (...) {
        failure = std::current_exception();
      }
    });
  }

  // Waits for the image and hands it over; rethrows what making it threw.
  std::string take() {
    if (thread.joinable()) thread.join();
    if (failure) std::rethrow_exception(failure);
    return std::move(image);
  }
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

// Makes the scratch model file the staged `path`: renamed when both are on
// one file system, else copied.
void moveModelInto(const std::string& path) {
  if (!renameFile(kModelScratchFile, path)) copyFileOrFail(kModelScratchFile, path);
}

// The index files go to a folder beside DIR/docs that replaces it in one
// rename once all are written; the postings file's bytes come from
// `postings`, the lexicon's from `lexicon` (made from the state's
// vocabulary, its selected terms marked), the model file is the scratch
// model, whose bytes `model` measured as they were written. The state's
// vocabulary is left empty once the lexicon's bytes are made. Every file is
// measured for the build record as its bytes are written; none is read
// back.
void writeTrace(BuilderState& state, const std::string& traceDirectory,
                const IndexAnalysis& analysis, PostingsImageLane& postings,
                LexiconImageLane& lexiconImage, const WrittenBytes& model) {
  StagedDocsFolder staged(traceDirectory);
  const std::string& root = staged.stagingRoot();
  const std::string docs = Join::join(root, kDocsFolder);
  try {
    if (!analysis.isDefault()) {
      staged.fileWritten(kAnalysisFile, WrittenBytes::of(analysis.write(root)));
    }
    WrittenBytes vocabularyText;
    VocabularyFile::write(state.vocabulary, Join::join(docs, kVocabularyFile), state.jobs,
                          &vocabularyText);
    WrittenBytes documentIndex;
    state.documents.writeDocumentIndex(Join::join(docs, kDocumentIndexFile), &documentIndex);
    // Three lanes: the binary vocabulary marlet and search map (made from
    // the terms as the vocabulary file gives them back, so that it holds
    // exactly what its text gives), the binary postings once their bytes are
    // made, and, on this thread, the other files. The binary files carry the
    // build identity, which this thread finds once the text files are
    // written; until then the lanes make their bytes. Failures are reported
    // in the order of one thread: the lexicon's, then the model's and the
    // origins', the postings', the rest.
    std::exception_ptr lexiconFailure;
    std::exception_ptr postingsFailure;
    std::exception_ptr filesFailure;
    std::exception_ptr laterFailure;
    std::promise<uint64_t> identityFound;
    const std::shared_future<uint64_t> identity = identityFound.get_future().share();
    {
      const std::jthread lexicon([&] {
        try {
          std::string image = lexiconImage.take();
          // The terms' memory goes back once the lexicon's bytes are made.
          state.vocabulary = TermTrie();
          stampVocabularySample(image, vocabularyText.sample());
          CheckedFile::stampBuildIdentity(image, identity.get());
          staged.fileWritten(kLexiconFile,
                             writeMeasured(image, [&] { writeLexiconImage(docs, image); }));
        } catch (...) {
          lexiconFailure = std::current_exception();
        }
      });
      const std::jthread postingsWriter([&] {
        try {
          std::string image = postings.take();
          CheckedFile::stampBuildIdentity(image, identity.get());
          staged.fileWritten(kPostingsFile,
                             writeMeasured(image, [&] { writePostingsImage(docs, image); }));
        } catch (...) {
          postingsFailure = std::current_exception();
        }
      });
      try {
        moveModelInto(Join::join(docs, kModelFile));
        WrittenBytes origins;
        writeDocumentOrigins(state.origins, docs, &origins);
        if (!state.origins.empty()) staged.fileWritten(kDocumentOriginFile, origins);
        staged.fileWritten(kModelFile, model);
        staged.fileWritten(kVocabularyFile, vocabularyText);
        staged.fileWritten(kDocumentIndexFile, documentIndex);
        identityFound.set_value(staged.contentIdentity(analysis.splitHyphens));
      } catch (...) {
        filesFailure = std::current_exception();
        // The lanes still write, so that a failure of theirs is reported as
        // before; the staged folder is not committed.
        identityFound.set_value(0);
      }
      if (!filesFailure) {
        try {
          WrittenBytes stopwords;
          writeStopwordTable(state.skipStopwords, docs, &stopwords);
          staged.fileWritten(kHashedStopwordFile, stopwords);
          const std::string format =
              IndexRecordFormat::write(Join::join(docs, kRecordFormatFile), state.records);
          if (state.records.records()) {
            staged.fileWritten(kRecordFormatFile, WrittenBytes::of(format));
          }
          IndexOrigin::write(traceDirectory, root);
        } catch (...) {
          laterFailure = std::current_exception();
        }
      }
    }
    for (const std::exception_ptr& failure :
         {lexiconFailure, filesFailure, postingsFailure, laterFailure}) {
      if (failure) std::rethrow_exception(failure);
    }
  } catch (const FatalError& error) {
    staged.rethrowForDocs(error);
  }
  staged.commit(analysis.splitHyphens, state.jobs);
}

// The single build of `settings`. With `cutSize` above 0, pass 1 also cuts
// the collection into shards of at most `cutSize` documents as
// cutCollection does; when the cut needs a second shard, pass
// 1 meets an entry it would report, a path longer than a slot holds or any
// other fatal condition, or the progress meter draws, the build stops
// before it has printed anything or written a file that outlives it (the
// token store removes its scratch file) and returns false.
bool runSingleBuild(const BuildSettings& settings, int32_t cutSize) {
  const bool onlyIfFits = cutSize > 0;
  auto state = std::make_unique<BuilderState>();
  state->analysis = scanSettingsOf(settings.analysis);
  state->jobs = settings.jobs;
  state->limitPathLength = settings.traceDirectory.has_value();
  state->skipStopwords = settings.skipStopwords;
  state->records = settings.records;
  // Pass 1 keeps every document's tokens for pass 2.
  std::atomic<int64_t> tokenMemory{settings.tokenBudget};
  TokenStore tokens(tokenMemory, kTokenScratchFile);
  state->tokenStore = &tokens;

  // Live progress on a terminal only; the closing summary always.
  ProgressMeter meter(terminalOrNull(stderr), terminalWidth(stderr));
  if (onlyIfFits && meter.active()) return false;
  state->liveLine = &meter;
  const bool stdoutIsTerminal = isTerminal(stdout);
  // Pass 2 counts a plain file's bytes by its size; a record or an inflated
  // file has none of its own, and its pass counts items only.
  bool sizedFiles = !settings.records.records();
  auto sizeOf = [&](const std::string& path) {
    return meter.active() && sizedFiles ? fileSize(path) : 0;
  };

  const std::vector<std::string> directories = settings.directories();
  meter.startPass("pass 1/3 indexing", "documents", 0, 0);
  int64_t bytesShown = 0;
  std::optional<ShardCutter> cutter;
  if (onlyIfFits) cutter.emplace(cutSize);
  if (onlyIfFits) state->beforeSkippedEntry = [] { throw CollectionDoesNotFit{}; };
  try {
    runIndexingPass(*state, directories, [&](const std::string& path) {
      if (cutter.has_value()) {
        cutter->add(path);
        if (cutter->shardCount() != 1 || path.size() > kMaxTracedPathBytes) {
          throw CollectionDoesNotFit{};
        }
      }
      meter.advance(state->bytesRead - bytesShown);
      bytesShown = state->bytesRead;
    });
  } catch (const CollectionDoesNotFit&) {
    return false;
  } catch (const FatalError& error) {
    if (onlyIfFits) return false;
    if (!isCapacityError(error) || !error.detail().empty()) throw;
    throw error.withDetail(kCapacityDetail);
  }
  state->beforeSkippedEntry = nullptr;
  meter.finishPass();
  reportSkippedDuplicates(state->skippedDuplicates);
  sizedFiles = sizedFiles && state->compressedBytesRead == 0;
  const int64_t collectionBytes = sizedFiles ? meter.bytes() : 0;
  // Pass 1's term weight file (every weight still 0) would only number the
  // terms; a run that died later would leave it in place of the user's file.
  // The terms are numbered and outPutPath is tried for writing, as that
  // write would, but the file is replaced only by the final weights.
  {
    AtomicFile firstWeights = AtomicFile::create(settings.outPutPath);
    if (!firstWeights.isOpen()) {
      failWith({.kind = ErrorKind::kOutputFileFailed,
                .path = settings.outPutPath,
                .errorNumber = firstWeights.errorCode(),
                .detail = firstWeights.errorDetail()});
    }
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
  // With an index to write, the rows keep the weights the scratch model
  // file gives back: the postings file is made from them.
  const bool trace = settings.traceDirectory.has_value();
  int32_t modelLines = 0;
  WrittenBytes modelText;
  if (trace) {
    modelLines = state->matrix.writeMatrixAsRead(kModelScratchFile, state->jobs, &modelText);
  } else {
    state->matrix.writeMatrix(kModelScratchFile, state->jobs);
  }

  // The model pass forms its sums from the rows in memory, as each shard of
  // a shard build does; the scratch file holds the same rows.
  meter.startPass("pass 3/3 model (chi-square weights)", "", 0, 0);
  ModelSums sums(state->vocabulary.termCount(), selectTerms(state->vocabulary));
  sums.addRows(state->matrix);
  sums.applyTo(state->vocabulary);
  meter.finishPass();
  // The rows in memory have given the sums all they need: the postings
  // file's bytes are made from them beside the files below (emptying the
  // rows as it goes); without an index their memory goes back now.
  PostingsImageLane postings;
  LexiconImageLane lexicon;
  if (trace) {
    // The selected terms are marked before any file of the vocabulary is
    // made (the term weight file does not show the mark).
    for (int32_t termId : sums.selected()) state->vocabulary.setSelected(termId, true);
    lexicon.start(state->vocabulary);
    postings.thread = std::jthread([&] {
      try {
        postings.image = postingsImageOfRows(std::move(state->matrix), modelLines, state->documents,
                                             modelText.sample(), 0, state->jobs);
      } catch (...) {
        postings.failure = std::current_exception();
      }
    });
  } else {
    for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) state->matrix.row(r).clear();
  }
  VocabularyFile::writeTermWeights(state->vocabulary, settings.outPutPath, state->jobs);
  const int32_t termCount = state->vocabulary.termCount();
  if (trace) {
    writeTrace(*state, *settings.traceDirectory, settings.analysis, postings, lexicon, modelText);
    // The manifest of an earlier shard build would hide this index; its
    // shards go after it.
    removeFile(Join::join(*settings.traceDirectory, ShardManifest::kFileName));
    removeShardFoldersOutside(*settings.traceDirectory, ShardManifest{});
  }

  removeFile(kModelScratchFile);
  BuildSummary summary;
  summary.documents = state->documentCount;
  summary.bytesRead = state->bytesRead;
  summary.compressedBytesRead = state->compressedBytesRead;
  summary.terms = termCount;
  summary.seconds = meter.secondsSinceStart();
  summary.showSeconds = meter.active();
  summary.counterShown = state->showProgress && state->documentsDone >= kProgressInterval;
  summary.where = settings.traceDirectory.has_value() ? "index in " + *settings.traceDirectory
                                                      : "term weights in " + settings.outPutPath;
  summary.print();
  return true;
}

}  // namespace

void buildSingleIndex(const BuildSettings& settings) { runSingleBuild(settings, 0); }

bool buildSingleIndexIfFits(const BuildSettings& settings) {
  BuildSettings single = settings;
  single.shardSize = 0;
  single.autoShards = false;
  return runSingleBuild(single, settings.shardSize);
}

}  // namespace toolchain
