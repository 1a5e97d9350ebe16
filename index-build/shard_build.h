// The shard build of tarnix ("--shard-size M"): an index directory for a
// collection of any size. The walk order of the collection is cut into
// consecutive shards of at most M documents (ShardCutter); each shard is
// counted on its own (pass 1 into a vocabulary of its own); the counts are
// added in shard order into the collection's vocabulary; each shard's rows
// are built against that vocabulary, with the collection's document count
// and frequencies (pass 2), and give the integer sums of the model pass;
// the sums added in shard order weigh every term. So the vocabulary, the
// term weight file and every document's row are those of one index over
// the whole collection, and a collection that fits one document index gets
// the files of one.
//
// Index directory DIR: DIR/docs/vocabulary for the whole collection; per
// shard FOLDER/docs/docindex, FOLDER/docs/model and, when a path is longer
// than a docindex slot holds, FOLDER/docs/longpaths (long_path_file.h);
// DIR/shards, the manifest (shard_manifest.h); DIR/queryvectors. With one
// shard FOLDER is DIR itself, otherwise DIR/shard-NNNN (DIR/shard-NNNN-gG
// when the build replaces an index of shards: see nextShardGeneration).
//
// The steps are offered one by one (for the shard plan, shard_plan.h) and
// as one run that spreads the shards over threads; both write the same
// bytes.
#ifndef INDEX_BUILDER_SHARD_BUILD_H_
#define INDEX_BUILDER_SHARD_BUILD_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "index-build/build_settings.h"
#include "index-directory/build_identity.h"
#include "index-directory/shard_manifest.h"
#include "index-model/document_index.h"
#include "index-model/term_trie.h"
#include "index-passes/builder_state.h"
#include "index-passes/model_sums.h"
#include "record-input/record_source.h"
#include "text-analysis/analysis_settings.h"

namespace toolchain {

// One shard of a cut collection.
struct ShardFiles {
  // Its documents in walk order: pass 1 and the document index take them
  // all.
  std::vector<std::string> paths;
  // A path walked twice (pathOne and pathTwo overlap) has one row, in the
  // slot of its first visit, which every later visit adds to (as in one
  // index). Positions in `paths` whose path an earlier shard holds: they
  // get no row here.
  std::vector<size_t> rowElsewhere;
  // Later shards' documents whose path this shard holds first: added to
  // this shard's rows after its own documents, in walk order.
  std::vector<std::string> laterVisits;

  // With a record format: where the shard's first record is (`paths` are
  // then the ids of its records) and, when known, where the next shard's
  // is (for the last shard: past the last file), so that reading the shard
  // stops there.
  std::optional<RecordSource::Start> recordStart;
  std::optional<RecordSource::Start> recordEnd;

  // The files pass 2 takes, in order.
  std::vector<std::string> rowFiles() const;
};
using ShardPaths = std::vector<ShardFiles>;

// ShardCutter cuts the paths of the walks, in walk order, into shards: a
// shard closes when it holds `shardSize` documents or when its document
// index could not place the next path, which then opens the next shard.
class ShardCutter {
 public:
  // `shardSize` from 1 to DocumentIndex::kDocumentSlots.
  explicit ShardCutter(int32_t shardSize);
  ShardCutter(const ShardCutter&) = delete;
  ShardCutter& operator=(const ShardCutter&) = delete;

  void add(const std::string& path);

  // Shards opened so far (the first is open from the start).
  size_t shardCount() const { return shards_.size(); }

  // The walk of pathTwo begins after that of pathOne: its paths are looked
  // up among pathOne's (a walk never gives one path twice).
  void beginSecondWalk();

  // The shards; at least one (an empty collection has one empty shard).
  ShardPaths finish();

 private:
  int32_t shard_size_;
  std::unique_ptr<DocumentIndex> slots_;  // the open shard's placement
  ShardPaths shards_;
  // After beginSecondWalk: fingerprints of the first walk's paths and their
  // (shard, position).
  std::unordered_multimap<uint64_t, std::pair<size_t, size_t>> first_walk_;
};

// Walks pathOne and then pathTwo (each unless "none") and cuts the walk;
// with `reportEntries` every entry that is no readable file gets its
// "Invalid File Handle" line on standard output. With a record format the
// records are read and their ids cut, each shard knowing where its first
// record is; the failures of the records (record_source.h) end the run, and
// with `reportEntries` the count of records left out for a repeated id is
// reported. Without `reportEntries`, `unreported` (may be null) counts what
// would have been reported: the entries and the records left out.
ShardPaths cutCollection(const BuildSettings& settings, bool reportEntries,
                         int64_t* unreported = nullptr);

// The source of the documents of `shard` that pass 1 (`rows` false) or
// pass 2 (`rows` true) takes.
std::unique_ptr<DocumentFeed::Source> shardSource(const ShardFiles& shard,
                                                  const BuildSettings& settings, bool rows);

// The manifest of `shards`: one shard "." for a single shard, else
// shard-0000, shard-0001, ... of `generation` (ShardManifest::folderName).
ShardManifest manifestOf(const ShardPaths& shards, int64_t generation = 0);

// The generation of shard folders a build of `indexDirectory` writes: 0 for
// a directory without a manifest, else one above the highest its manifest
// names, so that the shards of the index in place stay as they are until
// the new manifest replaces the old.
int64_t nextShardGeneration(const std::string& indexDirectory);

// Where shard `index` of `manifest` gets its rows (rowsOfShard's
// docsDirectory): its docs folder, or for the one shard "." the docs folder
// of DIR/shard-rows, whose files join the new DIR/docs at the end.
std::string shardRowsFolder(const std::string& indexDirectory, const ShardManifest& manifest,
                            size_t index);

// Empties the folders the shards of `manifest` are written to (what a
// killed build of the same generation left). Call before the first shard
// is written.
void clearShardFolders(const std::string& indexDirectory, const ShardManifest& manifest);

// Pass 1 over the documents of `source` (one shard) on `jobs` threads: a state whose own vocabulary
// holds the shard's terms, numbered, and whose document indexes hold the
// shard's paths.
// The documents are scanned with `analysis`; with `tokens` each document's
// record goes there for rowsOfShard.
std::unique_ptr<BuilderState> countShard(std::unique_ptr<DocumentFeed::Source> source,
                                         bool skipStopwords, const AnalysisSettings& analysis,
                                         int jobs, TokenStore* tokens = nullptr);

// Pass 2 over one shard on `jobs` threads against the numbered collection
// `vocabulary` (only read, so shards may share it across threads) with the collection's
// document count `documentCount`: writes the shard's docindex, model and
// long-path files into `docsDirectory` (created when missing) and returns
// the shard's model sums for the selected terms `selected`. With `tokens`
// (filled by countShard) the documents are read from there; else from
// `rows` (shardSource).
ModelSums rowsOfShard(const ShardFiles& shard, std::unique_ptr<DocumentFeed::Source> rows,
                      TermTrie& vocabulary, int32_t documentCount,
                      const std::vector<int32_t>& selected, bool skipStopwords,
                      const AnalysisSettings& analysis, int jobs, const std::string& docsDirectory,
                      TokenStore* tokens = nullptr);

// What the build in one process keeps of one shard's files as it wrote
// them, so that it reads none of them back: each file's measures for the
// build record (by its name in the shard's docs folder), and the postings
// file's bytes, which are written once the build identity is known.
struct ShardWritten {
  std::vector<BuildIdentity::Entry> files;
  std::string postingsImage;
};

// The same, but the shard's sums are added to `sums` (addRowsConcurrently:
// shards that run at the same time may share them) instead of returned, so
// no shard holds sums over the whole vocabulary of its own; the postings
// file is not written but kept in `written` with the measures of the
// files written.
void addRowsOfShard(const ShardFiles& shard, std::unique_ptr<DocumentFeed::Source> rows,
                    TermTrie& vocabulary, int32_t documentCount, bool skipStopwords,
                    const AnalysisSettings& analysis, int jobs, const std::string& docsDirectory,
                    TokenStore* tokens, ModelSums& sums, ShardWritten& written);

// Weighs the terms of the numbered collection `vocabulary` from `sums`,
// writes the term weight file, then the new DIR/docs (vocabulary, lexicon,
// stopword table, build record and, for one shard, its files) in a staging
// folder (StagedDocsFolder), gives every binary file the build identity,
// swaps the staging folder in, renames the manifest over DIR/shards last
// and then removes the shard folders of the index it replaced. Readers see
// the old index or the new one (or, for the one rename between the two
// steps, a mixed index they refuse and read again). With `written` (one
// per shard, from addRowsOfShard) it writes each shard's postings file and
// reads no file back: every file is measured as its bytes are written;
// without, the shards' files are read for their measures.
void finishShardBuild(TermTrie& vocabulary, const ModelSums& sums, const ShardManifest& manifest,
                      const BuildSettings& settings, std::vector<ShardWritten>* written = nullptr);

// The whole build in this process: shards on settings.jobs threads, at most
// that many in flight (fewer shards than threads: each shard's passes share
// out the threads). Pass 2 shows "\r*** N documents done ***" after every
// 100 documents, as one index does. `cut` is the collection cut already
// (cutCollection with its entries reported), or nothing to cut it here.
// A record collection is read twice: pass 1 reads its files once for all
// shards, one shard after the other on every thread (the next one reading
// on while the one before ends), and without `cut` makes the cut as it
// reads, reporting what cutCollection reports; pass 2 reads each shard's
// byte range of plain files, or, when a file is compressed (or the cut was
// given), the files once more for all shards in turn.
void buildShardedIndex(const BuildSettings& settings, std::optional<ShardPaths> cut = std::nullopt);

}  // namespace toolchain

#endif  // INDEX_BUILDER_SHARD_BUILD_H_
