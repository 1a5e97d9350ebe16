// ShardedRanker ranks the documents of an index directory that is cut into
// shards (index-directory/shard_manifest.h) as one collection. It first
// measures the collection: N, the number of lines of all the shards' model
// files (what one model file of the collection would have), and the mean
// row length over all of them. The query driver weighs its queries with
// that N and hands each query to the ranker; at the end every shard is
// loaded on its own (on several threads), scored for every query with the
// collection's N, document frequencies and mean length, and its best k
// documents per query are merged into the collection's best k.
//
// Scores are those a single model of the collection gives (each row is
// scored alone); equal scores are ordered as a single ranking orders them
// (ranking_order.h): by docno in decreasing byte order, then by lower shard,
// then by lower row. A document's docno is the base
// name of its full path (from the shard's long-path file when the docindex
// slot holds only its first 100 bytes), or its row number when its slot is
// free.
#ifndef RETRIEVAL_SHARDED_RANKER_H_
#define RETRIEVAL_SHARDED_RANKER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index-binary/postings_file.h"
#include "index-directory/shard_manifest.h"
#include "index-model/sparse_vector.h"
#include "index-model/term_record.h"
#include "platform/mapped_file.h"
#include "ranking/bm25_parameters.h"
#include "ranking/document_ranker.h"
#include "retrieval/trec_run_line.h"

namespace toolchain {

class DocumentIndex;

class ShardedRanker {
 public:
  // Reads the manifest `traceName` + "/shards" and measures every shard on
  // up to `jobs` threads: from its postings file when it has one that
  // belongs to the index (kept mapped for ranking), else from its model.
  // With `verbose`, the first shard ranked from its text files says so on
  // standard error. Fatal conditions: those of the manifest, of the postings
  // file and of the model reader ("Error openingfile: <path>\n", standard
  // output, status -1).
  ShardedRanker(const std::string& traceName, int jobs, bool verbose = false);
  // Reads the file `relative` (a path relative to the index directory) once
  // and returns its bytes as checked against the index's build record; none
  // when it is not there.
  using CheckedReader = std::function<std::optional<std::string>(const std::string& relative)>;
  // The same for an index whose manifest `manifest` and build identity
  // `identity` (0 without a build record) its opener has read already. The
  // long-path files the ranker pins (filesPinned) are read through
  // `readChecked` when given (during the constructor only).
  ShardedRanker(const std::string& traceName, ShardManifest manifest, uint64_t identity, int jobs,
                bool verbose = false, const CheckedReader& readChecked = {});
  ShardedRanker(const ShardedRanker&) = delete;
  ShardedRanker& operator=(const ShardedRanker&) = delete;

  // N: lines of all model files, held to the 32-bit range.
  int32_t documentCount() const { return document_count_; }

  // Keeps one query: its run name, its vector and, for BM25, its processed
  // single-term tokens (records of the vocabulary, which must outlive the
  // ranker).
  void addQuery(std::string queryId, const SparseVector& vector,
                std::vector<const TermRecord*> terms);

  // The run lines (trec_run_line.h) of every kept query, in the order they
  // were added, with its at most `depth` best documents by the dot product
  // or, with `bm25`, by BM25 with `parameters`, each line ending in the run tag
  // `tag`. Loads every shard's docindex, long-path file
  // and model; fatal conditions those of their readers. When every shard
  // has its postings file, the shards are kept (keepShards) and each query
  // is ranked across them on its own thread, so that a shard's ranking
  // leaves out what cannot pass the shards before it; else the shards are
  // loaded one at a time, each ranked for every query.
  std::string runLines(int32_t depth, bool bm25, Bm25Parameters parameters,
                       std::string_view tag = kRunTag);

  // One document of a ranking over the shards. Its docno is a view of the
  // shard's postings (or of a copy the ranker keeps while it needs it).
  struct Candidate {
    double score;
    std::string_view docno;
    size_t shard;
    int32_t row;
  };

  // For a program that ranks one query at a time (search): loads every
  // shard's document index, long-path file and postings once, on up to
  // `jobs` threads, and keeps them while the ranker lives (the memory one
  // index of the whole collection would take). Fatal conditions those of the
  // readers.
  void keepShards();

  // After keepShards: the at most `depth` best documents of the collection
  // for one query (its vector and, for BM25, its single-term records), by
  // the dot product or with `bm25` by BM25 with `parameters`; the same
  // documents, scores and order as runLines gives for the query.
  // The accumulators are those of `scratch`, so rankings with different
  // scratch objects may run at the same time. With `matches` (not null),
  // also the number of documents of all shards that score above 0.
  std::vector<Candidate> rankKept(const SparseVector& vector,
                                  const std::vector<const TermRecord*>& terms, int32_t depth,
                                  bool bm25, Bm25Parameters parameters,
                                  DocumentRanker::Scratch& scratch,
                                  size_t* matches = nullptr) const;

  // After keepShards: the full path of document `row` of shard `shard`, ""
  // when there is none.
  std::string keptPath(size_t shard, int32_t row) const;

  size_t shardCount() const { return manifest_.shards.size(); }

  // True when every shard ranks from its postings file: the load then maps
  // each shard's document index and reads its long-path file too, so that
  // ranking reads no file by its path and a rebuild that replaces the index
  // meanwhile (and removes these shards' folders) changes nothing it reads.
  bool filesPinned() const { return pinned_; }

 private:
  struct Query {
    std::string id;
    SparseVector vector;
    std::vector<const TermRecord*> terms;
  };
  // What ranking needs of one shard.
  struct LoadedShard {
    // The shard's document index image, mapped when the shard ranks from its
    // postings file: a row's path is read from its slot when a hit asks for
    // it, so opening a shard copies no paths. Closed otherwise.
    MappedFile documentIndex;
    // The full paths that the image does not give: those of longpaths, or,
    // when the image is not mapped, the path of every row that has a
    // document.
    std::unordered_map<int32_t, std::string> paths;
    // Holds the docno of every row (docnoOf).
    std::unique_ptr<DocumentRanker> ranker;
    LoadedShard();
    ~LoadedShard();
  };
  // The document number of `candidate` in the one order of rankings: shard
  // and row in one.
  static int64_t numberOf(const Candidate& candidate);
  // True when `a` ranks before `b`.
  static bool better(const Candidate& a, const Candidate& b);
  // Replaces `best` by the first `keep` of `best` and `found` together, both
  // in ranking order; `found` stays as it is.
  static void mergeInto(std::vector<Candidate>& best, const std::vector<Candidate>& found,
                        size_t keep);
  std::string docsOf(size_t shard) const;
  // Loads shard `shard` for ranking with `parameters`.
  // Fails as the mixed index (BuildIdentity::refuseMixed) when the shard's
  // files cannot be read because a rebuild replaced the manifest since the
  // load (and removed the shards this ranker knows).
  std::unique_ptr<LoadedShard> loadShard(size_t shard, Bm25Parameters parameters) const;
  std::unique_ptr<LoadedShard> loadShardFiles(size_t shard, Bm25Parameters parameters) const;
  // True when DIR/shards no longer names the shards of manifest_.
  bool manifestReplaced() const;

  std::string trace_name_;
  ShardManifest manifest_;
  int jobs_;
  int32_t document_count_ = 0;
  double average_document_length_ = 0.0;
  std::vector<Query> queries_;
  // Each shard's mapped postings file; null for a shard ranked from its
  // model.
  std::vector<std::shared_ptr<const PostingsFile>> postings_;
  std::vector<std::unique_ptr<LoadedShard>> kept_;
  // With filesPinned(): each shard's mapped document index and long paths,
  // taken by its first load (loadShard of different shards may run at once,
  // each taking only its own).
  bool pinned_ = false;
  mutable std::vector<MappedFile> pinned_index_;
  mutable std::vector<std::unordered_map<int32_t, std::string>> pinned_long_paths_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_SHARDED_RANKER_H_
