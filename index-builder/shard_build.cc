/*
 * Builds an index in shards, in two passes over a list of paths that is cut once at the start.
 * Pass 1 counts each shard into its own vocabulary and merges these into one, which is numbered
 * only when complete. Pass 2 weights each shard's rows against that shared vocabulary, writes them
 * to the shard's directory and keeps only their sums. The totals of those sums then go into the
 * vocabulary, which is written before the manifest that names the shards. Shards run in parallel,
 * while merging happens in a separate step per shard.
 */
#include "index-builder/shard_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/fatal_error.h"
#include "base/ordered_jobs.h"
#include "index-builder/builder_driver.h"
#include "index-builder/document_feed.h"
#include "index-builder/indexing_pass.h"
#include "index-builder/model_pass.h"
#include "index-builder/postings_pass.h"
#include "index-builder/term_counts.h"
#include "index-store/long_path_file.h"
#include "platform/collection_walker.h"
#include "platform/file_system.h"

namespace {

using Join = ShardManifest;

void makeDirectoryOrFail(const std::string& directory) {
  if (!makeDirectories(directory)) {
    failOnStderr("Error: unable to create directory '" + directory + "'\n", 1);
  }
}

}  // namespace

// shards_ holds at least one shard from here on, which add relies on when it takes the last one.
ShardCutter::ShardCutter(int32_t shardSize)
    : shard_size_(shardSize), slots_(std::make_unique<DocumentIndex>()) {
  shards_.emplace_back();
}

// A path opens a new shard when the current one is full or when the document table has no place
// for it, so a shard can end below shard_size_. With a size of 2, paths a, b, c give {a, b} and
// {c}. The size is tested first, so a full shard's table is not touched.
void ShardCutter::add(const std::string& path) {
  std::vector<std::string>* shard = &shards_.back();
  bool placed = static_cast<int64_t>(shard->size()) < shard_size_ &&
                slots_->tryInsertDocument(path) != -1;
  if (!placed) {
    shards_.emplace_back();
    // Taken again because emplace_back may have moved the shards.
    shard = &shards_.back();
    slots_ = std::make_unique<DocumentIndex>();
    // An empty table places any path in its first probe.
    slots_->tryInsertDocument(path);
  }
  shard->push_back(path);
}

// Leaves the cutter ready for another collection. Without any added path the result is still one
// shard, an empty one.
ShardPaths ShardCutter::finish() {
  ShardPaths shards;
  shards.swap(shards_);
  shards_.emplace_back();
  slots_ = std::make_unique<DocumentIndex>();
  return shards;
}

// One cutter serves both directories, so a shard can hold the last files of the first and the
// first files of the second.
ShardPaths cutCollection(const ShardBuildSettings& settings) {
  ShardCutter cutter(settings.shardSize);
  const PerFileOperation add = [&](const std::string& path) { cutter.add(path); };
  if (settings.pathOne != kNoDirectory) walkCollection(settings.pathOne, add);
  if (settings.pathTwo != kNoDirectory) walkCollection(settings.pathTwo, add);
  return cutter.finish();
}

// A lone shard gets the whole-directory name and several get folder names by position, so entry i
// of the manifest always describes shards[i].
ShardManifest manifestOf(const ShardPaths& shards) {
  ShardManifest manifest;
  for (size_t i = 0; i < shards.size(); ++i) {
    manifest.shards.push_back(
        {shards.size() == 1 ? std::string(ShardManifest::kWholeDirectory)
                            : ShardManifest::folderName(static_cast<int64_t>(i)),
         static_cast<int64_t>(shards[i].size())});
  }
  return manifest;
}

// The numbers given here are local to the shard; buildShardedIndex numbers the merged vocabulary
// afresh.
std::unique_ptr<BuilderState> countShard(const std::vector<std::string>& paths,
                                         bool skipStopwords, int jobs) {
  auto state = std::make_unique<BuilderState>();
  state->skipStopwords = skipStopwords;
  state->jobs = jobs;
  DocumentFeed feed(DocumentFeed::Files{paths}, !skipStopwords);
  runIndexingPass(*state, feed);
  state->vocabulary.numberTerms();
  return state;
}

// The vocabulary must already be merged and numbered, because the rows store its term numbers. The
// shard's matrix lives only as long as this call; what outlasts it is the written files and the
// returned sums.
ModelSums rowsOfShard(const std::vector<std::string>& paths, TermTrie& vocabulary,
                      int32_t documentCount, const std::vector<int32_t>& selected,
                      bool skipStopwords, int jobs, const std::string& docsDirectory) {
  auto state = std::make_unique<BuilderState>(vocabulary);
  state->skipStopwords = skipStopwords;
  state->jobs = jobs;
  // Progress is printed by buildShardedIndex, which counts across all shards.
  state->showProgress = false;
  // The postings pass looks each path up in lookupDocuments and fails on one it cannot find, so
  // the paths go in before it runs.
  for (const std::string& path : paths) {
    state->documents.insertDocument(path);
    state->lookupDocuments.insertDocument(path);
  }
  // This is the count of the whole collection, not of the shard. It has to match the document
  // frequencies, which are also collection-wide, for weights to be comparable between shards.
  state->documentCount = documentCount;
  state->logDocumentCount = static_cast<float>(std::log(static_cast<double>(documentCount)));
  DocumentFeed feed(DocumentFeed::Files{paths}, !skipStopwords);
  runPostingsPass(*state, feed);

  makeDirectoryOrFail(docsDirectory);
  state->documents.writeCutDocumentIndex(Join::join(docsDirectory, "docindex"));
  const std::string longPaths = Join::join(docsDirectory, kLongPathFileName);
  // A false result removes whatever has that name, so no file of an earlier build stays beside the
  // new docindex.
  if (!writeLongPathFile(state->documents, longPaths)) removeFile(longPaths);
  state->matrix.writeMatrix(Join::join(docsDirectory, "model"));
  ModelSums sums(vocabulary.termCount(), selected);
  sums.addRows(state->matrix);
  return sums;
}

// The order matters: the sums are applied before the term weights are written, and the selection
// flags are set before the vocabulary is written. The manifest comes last, after the files written
// here.
void finishShardBuild(TermTrie& vocabulary, const ModelSums& sums, const ShardManifest& manifest,
                      const ShardBuildSettings& settings) {
  sums.applyTo(vocabulary);
  vocabulary.writeTermWeights(settings.outPutPath);
  for (int32_t termId : sums.selected()) vocabulary.setSelected(termId, true);
  const std::string docs = Join::join(settings.traceDirectory, "docs");
  makeDirectoryOrFail(docs);
  vocabulary.writeVocabulary(Join::join(docs, "vocabulary"));
  if (manifest.shards.size() != 1) {
    // The files of a single index that an earlier build left here.
    removeFile(Join::join(docs, "docindex"));
    removeFile(Join::join(docs, "model"));
    removeFile(Join::join(docs, kLongPathFileName));
  }
  manifest.write(Join::join(settings.traceDirectory, ShardManifest::kFileName));
}

void buildShardedIndex(const ShardBuildSettings& settings) {
  const ShardPaths shards = cutCollection(settings);
  const ShardManifest manifest = manifestOf(shards);

  // Pass 1: each shard into a vocabulary of its own, added in shard order.
  TermTrie vocabulary;
  int64_t documentCount = 0;
  std::vector<std::unique_ptr<BuilderState>> counted(shards.size());
  // Shards are spread over the threads, each built on one.
  const size_t window = static_cast<size_t>(std::max(settings.jobs, 1));
  runOrderedJobs(
      shards.size(), settings.jobs, window,
      [&](size_t i) { counted[i] = countShard(shards[i], settings.skipStopwords, 1); },
      [&](size_t i) {
        addTermCounts(counted[i]->vocabulary, vocabulary);
        documentCount += counted[i]->documentCount;
        // Frees the shard's vocabulary as soon as it is merged, so they do not all pile up in
        // memory.
        counted[i].reset();
      });
  // Numbering and selection wait for the last shard, since earlier the terms and their frequencies
  // are still incomplete.
  vocabulary.numberTerms();
  const std::vector<int32_t> selected = selectTerms(vocabulary);

  // Pass 2: each shard's rows against the collection's vocabulary.
  ModelSums sums(vocabulary.termCount(), selected);
  std::vector<std::unique_ptr<ModelSums>> shardSums(shards.size());
  int64_t documentsDone = 0;
  runOrderedJobs(
      shards.size(), settings.jobs, window,
      [&](size_t i) {
        shardSums[i] = std::make_unique<ModelSums>(
            rowsOfShard(shards[i], vocabulary, static_cast<int32_t>(documentCount), selected,
                        settings.skipStopwords, 1,
                        ShardManifest::docsOf(settings.traceDirectory, manifest.shards[i])));
      },
      [&](size_t i) {
        sums.add(*shardSums[i]);
        shardSums[i].reset();
        const int64_t before = documentsDone;
        documentsDone += static_cast<int64_t>(shards[i].size());
        // Starts at the first multiple of the interval above the old total and prints each one the
        // shard passed. Going from 250 to 480 documents prints 300 and 400; going from 410 to 460
        // prints nothing.
        for (int64_t done = (before / kProgressInterval + 1) * kProgressInterval;
             done <= documentsDone; done += kProgressInterval) {
          std::printf("\r*** %lld documents done ***", static_cast<long long>(done));
        }
        std::fflush(stdout);
      });
  finishShardBuild(vocabulary, sums, manifest, settings);
}
