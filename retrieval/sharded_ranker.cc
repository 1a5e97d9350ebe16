#include "retrieval/sharded_ranker.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/ordered_jobs.h"
#include "index-store/doc_term_matrix.h"
#include "index-store/document_index.h"
#include "index-store/index_directory.h"
#include "index-store/long_path_file.h"
#include "retrieval/document_ranker.h"
#include "retrieval/trec_run_line.h"

ShardedRanker::ShardedRanker(const std::string& traceName, int jobs)
    : trace_name_(traceName),
      manifest_(ShardManifest::read(IndexDirectory(traceName).shardManifest())),
      jobs_(jobs) {
  struct Measure {
    int64_t lines = 0;
    DocumentRanker::RowLengths lengths;
  };
  std::vector<Measure> measures(manifest_.shards.size());
  int64_t lines = 0;
  DocumentRanker::RowLengths total;
  runOrderedJobs(
      manifest_.shards.size(), jobs_, static_cast<size_t>(jobs_),
      [&](size_t i) {
        auto model = std::make_unique<DocTermMatrix>();
        measures[i].lines = model->readMatrix(docsOf(i) + "/" + kModelFile);
        measures[i].lengths = DocumentRanker::measureRows(*model);
      },
      [&](size_t i) {
        lines += measures[i].lines;
        total.lengthSum += measures[i].lengths.lengthSum;
        total.nonEmptyRows += measures[i].lengths.nonEmptyRows;
      });
  document_count_ =
      static_cast<int32_t>(std::min<int64_t>(lines, std::numeric_limits<int32_t>::max()));
  if (total.nonEmptyRows > 0) {
    average_document_length_ = total.lengthSum / static_cast<double>(total.nonEmptyRows);
  }
}

std::string ShardedRanker::docsOf(size_t shard) const {
  return ShardManifest::docsOf(trace_name_, manifest_.shards[shard]);
}

void ShardedRanker::addQuery(std::string queryId, const SparseVector& vector,
                             std::vector<const TermRecord*> terms) {
  Query query;
  query.id = std::move(queryId);
  query.vector.copyFrom(vector);
  query.terms = std::move(terms);
  queries_.push_back(std::move(query));
}

bool ShardedRanker::better(const Candidate& a, const Candidate& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.docno != b.docno) return a.docno > b.docno;
  if (a.shard != b.shard) return a.shard < b.shard;
  return a.row < b.row;
}

ShardedRanker::LoadedShard::LoadedShard() = default;
ShardedRanker::LoadedShard::~LoadedShard() = default;

std::unique_ptr<ShardedRanker::LoadedShard> ShardedRanker::loadShard(
    size_t shard, Bm25Parameters parameters) const {
  auto loaded = std::make_unique<LoadedShard>();
  const std::string docs = docsOf(shard);
  // The document index image holds a slot for every possible row; only the
  // rows with a document are kept (a shard of M documents keeps M paths),
  // and the image goes once they are taken.
  std::vector<std::string> names(DocTermMatrix::kMatrixRows);
  {
    auto index = std::make_unique<DocumentIndex>();
    index->loadDocumentIndex(docs + "/" + kDocumentIndexFile);
    std::unordered_map<int32_t, std::string> longPaths =
        readLongPathFile(docs + "/" + kLongPathFileName);
    for (int32_t row = 0; row < DocTermMatrix::kMatrixRows; ++row) {
      auto full = longPaths.find(row);
      std::string path = full != longPaths.end() ? std::move(full->second)
                                                 : std::string(index->slotPath(row));
      std::string name = runName(path);
      names[static_cast<size_t>(row)] = name.empty() ? std::to_string(row) : std::move(name);
      if (!path.empty()) loaded->paths.emplace(row, std::move(path));
    }
  }
  auto model = std::make_unique<DocTermMatrix>();
  model->readMatrix(docs + "/" + kModelFile);
  // Equal scores within the shard: by docno, then by lower row, as the
  // ranker orders them.
  loaded->ranker =
      std::make_unique<DocumentRanker>(*model, document_count_, std::move(names), parameters);
  loaded->ranker->setAverageDocumentLength(average_document_length_);
  return loaded;
}

void ShardedRanker::keepShards() {
  kept_.resize(manifest_.shards.size());
  runOrderedJobs(
      manifest_.shards.size(), jobs_, static_cast<size_t>(jobs_),
      [&](size_t shard) { kept_[shard] = loadShard(shard, Bm25Parameters()); }, [](size_t) {});
}

std::vector<ShardedRanker::Candidate> ShardedRanker::rankKept(
    const SparseVector& vector, const std::vector<const TermRecord*>& terms, int32_t depth,
    bool bm25, Bm25Parameters parameters, DocumentRanker::Scratch& scratch) const {
  std::vector<Candidate> best;
  const size_t keep = static_cast<size_t>(std::max(depth, 0));
  scratch.setBm25Parameters(parameters);
  for (size_t shard = 0; shard < kept_.size(); ++shard) {
    const DocumentRanker& ranker = *kept_[shard]->ranker;
    const std::vector<DocumentRanker::RankedDocument> ranked =
        bm25 ? ranker.rankByBm25(terms, depth, scratch)
             : ranker.rankByDotProduct(vector, depth, scratch);
    for (const DocumentRanker::RankedDocument& document : ranked) {
      best.push_back({document.score, ranker.docnoOf(document.row), shard, document.row});
    }
    // Merged shard by shard, as runLines merges them.
    std::sort(best.begin(), best.end(), better);
    if (best.size() > keep) best.resize(keep);
  }
  return best;
}

std::string ShardedRanker::keptPath(size_t shard, int32_t row) const {
  if (shard >= kept_.size() || row < 0 || row >= DocTermMatrix::kMatrixRows) return "";
  const LoadedShard& loaded = *kept_[shard];
  auto found = loaded.paths.find(row);
  return found != loaded.paths.end() ? found->second : std::string();
}

std::string ShardedRanker::runLines(int32_t depth, bool bm25, Bm25Parameters parameters) {
  const size_t keep = static_cast<size_t>(std::max(depth, 0));
  std::vector<std::vector<Candidate>> best(queries_.size());
  // Per shard and query, the shard's best documents until merged.
  std::vector<std::vector<std::vector<Candidate>>> found(manifest_.shards.size());
  runOrderedJobs(
      manifest_.shards.size(), jobs_, static_cast<size_t>(jobs_),
      [&](size_t shard) {
        const std::unique_ptr<LoadedShard> loaded = loadShard(shard, parameters);
        DocumentRanker& ranker = *loaded->ranker;
        std::vector<std::vector<Candidate>>& results = found[shard];
        results.resize(queries_.size());
        for (size_t q = 0; q < queries_.size(); ++q) {
          const std::vector<DocumentRanker::RankedDocument> ranked =
              bm25 ? ranker.rankByBm25(queries_[q].terms, depth)
                   : ranker.rankByDotProduct(queries_[q].vector, depth);
          for (const DocumentRanker::RankedDocument& document : ranked) {
            results[q].push_back(
                {document.score, ranker.docnoOf(document.row), shard, document.row});
          }
        }
      },
      [&](size_t shard) {
        for (size_t q = 0; q < queries_.size(); ++q) {
          std::vector<Candidate>& merged = best[q];
          for (Candidate& candidate : found[shard][q]) merged.push_back(std::move(candidate));
          std::sort(merged.begin(), merged.end(), better);
          if (merged.size() > keep) merged.resize(keep);
        }
        found[shard].clear();
        found[shard].shrink_to_fit();
      });
  const int digits = bm25 ? kBm25ScoreDigits : kDotProductScoreDigits;
  std::string lines;
  for (size_t q = 0; q < queries_.size(); ++q) {
    int32_t rank = 0;
    for (const Candidate& candidate : best[q]) {
      appendRunLine(lines, queries_[q].id, candidate.docno, ++rank, candidate.score, digits);
    }
  }
  return lines;
}
