#include "retrieval/sharded_ranker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "concurrency/ordered_jobs.h"
#include "index-directory/build_identity.h"
#include "index-directory/index_directory.h"
#include "index-directory/index_postings.h"
#include "index-directory/long_path_file.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/document_index.h"
#include "ranking/document_ranker.h"
#include "ranking/ranking_order.h"
#include "ranking/top_k.h"
#include "retrieval/trec_run_line.h"

namespace toolchain {

namespace {

// Maps the document index image at `path` (closed when it can be opened but
// not mapped: the caller then reads it). A file that cannot be opened fails
// as DocumentIndex::loadDocumentIndex does.
MappedFile mapDocumentIndex(const std::string& path) {
  MappedFile mapped = MappedFile::open(path);
  if (mapped.isOpen() || mapped.openedRegular()) return mapped;
  // Not a regular file that opens: the reader's open says why.
  File probe = File::openRegularForReading(path);
  if (!probe.isOpen()) {
    failWith({.kind = ErrorKind::kDocumentIndexUnopened,
              .path = path,
              .errorNumber = errno,
              .detail = failureDetail("cannot open", path, errno)});
  }
  return mapped;
}

// The path in slot `row` of the document index image `image`: its bytes up
// to the first zero byte; empty for a slot the image does not cover. Only
// the image's first DocumentIndex::kImageBytes bytes count, as when the
// image is read.
std::string slotPathOf(const MappedFile& image, int32_t row) {
  const std::span<const std::byte> bytes = image.bytes();
  const size_t size = std::min(bytes.size(), DocumentIndex::kImageBytes);
  const size_t begin = static_cast<size_t>(row) * DocumentIndex::kSlotBytes;
  if (begin >= size) return std::string();
  const size_t available = std::min<size_t>(DocumentIndex::kSlotBytes, size - begin);
  const char* slot = reinterpret_cast<const char*>(bytes.data()) + begin;
  const void* zero = std::memchr(slot, 0, available);
  const size_t length =
      zero == nullptr ? available : static_cast<size_t>(static_cast<const char*>(zero) - slot);
  return std::string(slot, length);
}

}  // namespace

ShardedRanker::ShardedRanker(const std::string& traceName, int jobs, bool verbose)
    : ShardedRanker(traceName, ShardManifest::read(IndexDirectory(traceName).shardManifest()),
                    indexBuildIdentity(traceName), jobs, verbose) {}

ShardedRanker::ShardedRanker(const std::string& traceName, ShardManifest manifest,
                             uint64_t identity, int jobs, bool verbose,
                             const CheckedReader& readChecked)
    : trace_name_(traceName), manifest_(std::move(manifest)), jobs_(jobs) {
  postings_.resize(manifest_.shards.size());
  std::vector<std::string> whyNot(manifest_.shards.size());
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
        postings_[i] = openIndexPostings(docsOf(i), identity, whyNot[i]);
        if (postings_[i] != nullptr) {
          measures[i].lines = postings_[i]->summary().modelLines;
          measures[i].lengths = DocumentRanker::measureRows(*postings_[i]);
          return;
        }
        auto model = std::make_unique<DocTermMatrix>();
        measures[i].lines = model->readMatrix(IndexDirectory::join(docsOf(i), kModelFile));
        measures[i].lengths = DocumentRanker::measureRows(*model);
      },
      [&](size_t i) {
        if (verbose && postings_[i] == nullptr) {
          printDetailLine("ranking from the text files: " + whyNot[i]);
          verbose = false;
        }
        lines += measures[i].lines;
        total.lengthSum += measures[i].lengths.lengthSum;
        total.nonEmptyRows += measures[i].lengths.nonEmptyRows;
      });
  pinned_ = std::all_of(postings_.begin(), postings_.end(),
                        [](const std::shared_ptr<const PostingsFile>& p) { return p != nullptr; });
  if (pinned_) {
    pinned_index_.resize(manifest_.shards.size());
    pinned_long_paths_.resize(manifest_.shards.size());
    for (size_t i = 0; i < manifest_.shards.size(); ++i) {
      pinned_index_[i] = mapDocumentIndex(IndexDirectory::join(docsOf(i), kDocumentIndexFile));
      const std::string longPaths = IndexDirectory::join(docsOf(i), kLongPathFileName);
      if (readChecked) {
        std::optional<std::string> bytes = readChecked(IndexDirectory::join(
            ShardManifest::relativeDocsOf(manifest_.shards[i]), kLongPathFileName));
        if (bytes.has_value()) {
          pinned_long_paths_[i] = parseLongPathFile(longPaths, std::move(*bytes));
        }
      } else {
        pinned_long_paths_[i] = readLongPathFile(longPaths);
      }
      pinned_ = pinned_ && pinned_index_[i].isOpen();
    }
  }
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

int64_t ShardedRanker::numberOf(const Candidate& candidate) {
  return static_cast<int64_t>(candidate.shard) * DocTermMatrix::kMatrixRows + candidate.row;
}

bool ShardedRanker::better(const Candidate& a, const Candidate& b) {
  return rankedBefore(a.score, a.docno, numberOf(a), b.score, b.docno, numberOf(b));
}

void ShardedRanker::mergeInto(std::vector<Candidate>& best, const std::vector<Candidate>& found,
                              size_t keep) {
  // Both lists are in ranking order (a shard's ranking orders its rows as
  // `better` does).
  mergeBest(best, found, keep, better);
}

ShardedRanker::LoadedShard::LoadedShard() = default;
ShardedRanker::LoadedShard::~LoadedShard() = default;

bool ShardedRanker::manifestReplaced() const {
  try {
    const ShardManifest now = ShardManifest::read(IndexDirectory(trace_name_).shardManifest());
    if (now.shards.size() != manifest_.shards.size()) return true;
    for (size_t i = 0; i < now.shards.size(); ++i) {
      if (now.shards[i].folder != manifest_.shards[i].folder) return true;
    }
    return false;
  } catch (const FatalError&) {
    return true;
  }
}

std::unique_ptr<ShardedRanker::LoadedShard> ShardedRanker::loadShard(
    size_t shard, Bm25Parameters parameters) const {
  try {
    return loadShardFiles(shard, parameters);
  } catch (const FatalError&) {
    if (manifestReplaced()) {
      BuildIdentity::refuseMixed(trace_name_, "tarnix replaced it while it was read");
    }
    throw;
  }
}

std::unique_ptr<ShardedRanker::LoadedShard> ShardedRanker::loadShardFiles(
    size_t shard, Bm25Parameters parameters) const {
  auto loaded = std::make_unique<LoadedShard>();
  const std::string docs = docsOf(shard);
  // The document index image holds a slot for every possible row. With a
  // postings file the image is mapped and a path is read when a hit needs
  // it; without one (or when it cannot be mapped) the rows with a document
  // are kept (a shard of M documents keeps M paths), the image goes once
  // they are taken, and the docnos are made from the paths here.
  const bool mapped = postings_[shard] != nullptr;
  std::vector<std::string> names(mapped ? 0 : DocTermMatrix::kMatrixRows);
  const std::string indexPath = IndexDirectory::join(docs, kDocumentIndexFile);
  // The files the load pinned are taken the first time; later loads read
  // them again.
  const bool pinned = pinned_ && pinned_index_[shard].isOpen();
  if (pinned) {
    loaded->documentIndex = std::move(pinned_index_[shard]);
  } else if (mapped) {
    loaded->documentIndex = mapDocumentIndex(indexPath);
  }
  std::unique_ptr<DocumentIndex> index;
  if (!loaded->documentIndex.isOpen()) {
    index = std::make_unique<DocumentIndex>();
    index->loadDocumentIndex(indexPath);
  }
  std::unordered_map<int32_t, std::string> longPaths =
      pinned ? std::move(pinned_long_paths_[shard])
             : readLongPathFile(IndexDirectory::join(docs, kLongPathFileName));
  if (index == nullptr) {
    for (auto& [row, path] : longPaths) {
      if (row >= 0 && row < DocTermMatrix::kMatrixRows) loaded->paths.emplace(row, std::move(path));
    }
  } else {
    for (int32_t row = 0; row < DocTermMatrix::kMatrixRows; ++row) {
      auto full = longPaths.find(row);
      std::string path =
          full != longPaths.end() ? std::move(full->second) : std::string(index->slotPath(row));
      if (!mapped) {
        std::string name = runName(path);
        names[static_cast<size_t>(row)] = name.empty() ? std::to_string(row) : std::move(name);
      }
      if (!path.empty()) loaded->paths.emplace(row, std::move(path));
    }
    index.reset();
  }
  if (mapped) {
    loaded->ranker =
        std::make_unique<DocumentRanker>(postings_[shard], document_count_, parameters);
  } else {
    auto model = std::make_unique<DocTermMatrix>();
    model->readMatrix(IndexDirectory::join(docs, kModelFile));
    // Equal scores within the shard: by docno, then by lower row, as the
    // ranker orders them.
    loaded->ranker =
        std::make_unique<DocumentRanker>(*model, document_count_, std::move(names), parameters);
  }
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
    bool bm25, Bm25Parameters parameters, DocumentRanker::Scratch& scratch, size_t* matches) const {
  std::vector<Candidate> best;
  const size_t keep = static_cast<size_t>(std::max(depth, 0));
  scratch.setBm25Parameters(parameters);
  if (matches != nullptr) *matches = 0;
  for (size_t shard = 0; shard < kept_.size(); ++shard) {
    const DocumentRanker& ranker = *kept_[shard]->ranker;
    // Once the shards before hold `depth` documents, a document of this one
    // must reach the last of them to count.
    const double floor = keep > 0 && best.size() == keep ? best.back().score
                                                         : -std::numeric_limits<double>::infinity();
    const std::vector<DocumentRanker::RankedDocument> ranked =
        bm25 ? ranker.rankByBm25(terms, depth, scratch, floor)
             : ranker.rankByDotProduct(vector, depth, scratch);
    if (matches != nullptr) {
      *matches += scratch.matchedRows() != DocumentRanker::Scratch::kUnknownMatches
                      ? scratch.matchedRows()
                      : ranker.countBm25Matches(terms, scratch);
    }
    std::vector<Candidate> found;
    found.reserve(ranked.size());
    for (const DocumentRanker::RankedDocument& document : ranked) {
      found.push_back({document.score, ranker.docnoOf(document.row), shard, document.row});
    }
    // Merged shard by shard, as runLines merges them.
    mergeInto(best, found, keep);
  }
  return best;
}

std::string ShardedRanker::keptPath(size_t shard, int32_t row) const {
  if (shard >= kept_.size() || row < 0 || row >= DocTermMatrix::kMatrixRows) return "";
  const LoadedShard& loaded = *kept_[shard];
  auto found = loaded.paths.find(row);
  if (found != loaded.paths.end()) return found->second;
  return loaded.documentIndex.isOpen() ? slotPathOf(loaded.documentIndex, row) : std::string();
}

std::string ShardedRanker::runLines(int32_t depth, bool bm25, Bm25Parameters parameters,
                                    std::string_view tag) {
  const int digits = bm25 ? kBm25ScoreDigits : kDotProductScoreDigits;
  std::string lines;
  auto append = [&](size_t q, const std::vector<Candidate>& best) {
    int32_t rank = 0;
    for (const Candidate& candidate : best) {
      appendRunLine(lines, queries_[q].id, candidate.docno, ++rank, candidate.score, digits, tag);
    }
  };
  const bool mapped = std::all_of(postings_.begin(), postings_.end(),
                                  [](const auto& postings) { return postings != nullptr; });
  if (mapped) {
    // Query by query across the kept shards; the run lines are written in
    // query order as each query's ranking is done.
    if (kept_.empty()) keepShards();
    std::vector<std::vector<Candidate>> best(queries_.size());
    runOrderedJobs(
        queries_.size(), jobs_, 2 * static_cast<size_t>(jobs_),
        [&](size_t q) {
          DocumentRanker::Scratch scratch;
          best[q] =
              rankKept(queries_[q].vector, queries_[q].terms, depth, bm25, parameters, scratch);
        },
        [&](size_t q) {
          append(q, best[q]);
          best[q] = std::vector<Candidate>();
        });
    return lines;
  }
  const size_t keep = static_cast<size_t>(std::max(depth, 0));
  std::vector<std::vector<Candidate>> best(queries_.size());
  // Per shard and query, the shard's best documents until merged.
  std::vector<std::vector<std::vector<Candidate>>> found(manifest_.shards.size());
  // The docnos of the found documents of shards ranked from their text
  // files, whose rankers go when their rankings are done (a deque keeps
  // the views of its strings valid as it grows).
  std::vector<std::deque<std::string>> docnos(manifest_.shards.size());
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
            std::string_view docno = ranker.docnoOf(document.row);
            if (postings_[shard] == nullptr) docno = docnos[shard].emplace_back(docno);
            results[q].push_back({document.score, docno, shard, document.row});
          }
        }
      },
      [&](size_t shard) {
        for (size_t q = 0; q < queries_.size(); ++q) {
          mergeInto(best[q], found[shard][q], keep);
        }
        found[shard].clear();
        found[shard].shrink_to_fit();
      });
  for (size_t q = 0; q < queries_.size(); ++q) append(q, best[q]);
  return lines;
}

}  // namespace toolchain
