#include "search-engine/search_engine.h"

#include <algorithm>
#include <optional>

#include "concurrency/parallel_for.h"
#include "index-directory/index_directory.h"
#include "index-directory/shard_manifest.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/document_index.h"
#include "platform/processor_count.h"
#include "record-input/index_record_format.h"
#include "retrieval/query_ranking.h"
#include "retrieval/query_tokens.h"
#include "retrieval/relevance_feedback.h"
#include "retrieval/trec_run_line.h"
#include "search-engine/snippet_finder.h"
#include "text-analysis/token_scanner.h"

namespace toolchain {

namespace {

LoadedIndex::Options searchOptions(int jobs, const SearchEngine::Opening& opening) {
  LoadedIndex::Options options;
  options.verbose = opening.verbose;
  // Opening reads the vocabulary and the shards on every processor: the
  // index is the same for any number of threads, and start-up is what a
  // search waits for.
  // Asked to, it reads on `jobs` threads only.
  options.loadJobs = opening.jobsBoundOpening ? jobs : availableProcessors();
  options.shardJobs = opening.jobsBoundOpening ? jobs : std::max(jobs, availableProcessors());
  options.feedback = opening.keepRows;
  options.feedbackUnlessSharded = opening.keepRowsUnlessSharded;
  options.shardsRefusedFor = opening.shardsRefusedFor;
  options.keepShards = true;
  options.indexStopwords = true;
  options.documentOrigins = true;
  return options;
}

}  // namespace

SearchEngine::SearchEngine(const std::string& indexDirectory, int jobs, bool keepRows, bool verbose)
    : SearchEngine(indexDirectory, jobs, Opening{keepRows, false, verbose, std::nullopt}) {}

SearchEngine::SearchEngine(const std::string& indexDirectory, int jobs, const Opening& opening)
    : index_(indexDirectory, searchOptions(jobs, opening)), jobs_(jobs) {
  // How the records were read, from the bytes the load read: the files
  // format for an index without the file.
  if (const std::optional<std::string>& format = index_.recordFormatBytes(); format.has_value()) {
    records_ = IndexRecordFormat::parse(index_.recordFormatPath(), *format);
  }
}

std::vector<std::string> SearchEngine::analyseQuery(std::string_view query, StemCache& stems,
                                                    TokenList& rawTokens,
                                                    TokenList& queryTokens) const {
  scanText(query, index_.analysis(), rawTokens);
  copyTokens(rawTokens, queryTokens);
  normaliseQueryTokens(queryTokens, index_.stopwords(), stems);
  // The processed terms, before the weighting appends the phrases found.
  std::vector<std::string> terms;
  if (queryTokens.isEmpty()) return terms;
  queryTokens.rewind();
  do {
    terms.push_back(*queryTokens.currentText());
  } while (queryTokens.next());
  return terms;
}

std::vector<std::string> SearchEngine::queryTerms(std::string_view query) const {
  StemCache stems;
  TokenList rawTokens;
  TokenList queryTokens;
  return analyseQuery(query, stems, rawTokens, queryTokens);
}

SearchResponse SearchEngine::search(std::string_view query, const SearchOptions& options,
                                    const DocumentFilter* filter) const {
  SearchResponse response;
  // Everything a search changes is its own: the stems, the weighting (with
  // this query's length) and the ranking's accumulators.
  StemCache stems;
  TokenList rawTokens;
  TokenList queryTokens;
  const std::vector<std::string> terms = analyseQuery(query, stems, rawTokens, queryTokens);
  if (terms.empty()) {
    response.noTerms = true;
    return response;
  }
  // The vector's records belong to the weighting's view of the vocabulary:
  // the weighting lives until the ranking is done.
  const QueryWeighting weighting = weightingFor(options, queryTokens.size());
  const QueryVector vector = weighting.buildQueryVector(queryTokens, rawTokens, response.console);
  if (vector.vector.empty()) return response;
  // A filter needs every matching document ranked, so that what it keeps
  // can be counted and paged.
  std::optional<size_t> matches;
  QueryRanking ranking = rankQuery(vector, options, filter != nullptr, matches);
  pageRanking(ranking, filter, matches, options, response);
  response.terms = terms;
  addSnippets(terms, response.hits);
  return response;
}

QueryRanking SearchEngine::rankVector(const QueryVector& vector,
                                      const SearchOptions& options) const {
  SearchOptions ranked = options;
  ranked.offset = 0;
  ranked.countMatches = false;
  std::optional<size_t> matches;
  return rankQuery(vector, ranked, false, matches);
}

QueryWeighting SearchEngine::weightingFor(const SearchOptions& options, size_t queryLength) const {
  // IrMethod 1: every term of a query is weighted, as marlet's usual runs.
  QueryWeighting weighting(index_.vocabulary(), index_.thesaurus(), index_.documentCount(),
                           index_.logDocumentCount(), 1, options.weightMethod);
  // A query set of one: the mean query length is this query's length.
  weighting.setAverageQueryLength(static_cast<float>(queryLength));
  return weighting;
}

QueryRanking SearchEngine::rankQuery(const QueryVector& vector, const SearchOptions& options,
                                     bool everyMatch, std::optional<size_t>& matches) const {
  // The best offset + k documents, or every match. The best k of them are
  // those a ranking to depth k gives.
  const int32_t allDocuments = std::max(options.k, index_.documentCount());
  const int32_t depth = everyMatch ? allDocuments : std::max(options.offset, 0) + options.k;
  // The count of all matching documents, when asked for and the ranking
  // does not give it.
  const bool count = !everyMatch && options.countMatches;
  if (index_.sharded() != nullptr) return rankShards(vector, options, depth, count, matches);
  const DocumentRanker* ranker = index_.ranker();
  DocumentRanker::Scratch scratch;
  scratch.setBm25Parameters(options.bm25Parameters);
  scratch.setScoringModel(options.scoring);
  const bool feedback =
      index_.rows() != nullptr && options.feedback.method != FeedbackSettings::Method::kNone;
  std::optional<RelevanceFeedback> expansion;
  if (feedback) expansion.emplace(*index_.rows(), *ranker, index_.vocabulary(), options.feedback);
  QueryRanking ranking =
      rankQueryDocuments(*ranker, scratch, vector, options.scoring.kind, depth,
                         expansion.has_value() ? &*expansion : nullptr, options.feedback);
  if (count) {
    // A ranking that skipped what could not reach the best is the BM25
    // ranking of the query's single terms: their matches are counted apart.
    matches = scratch.matchedRows() != DocumentRanker::Scratch::kUnknownMatches
                  ? scratch.matchedRows()
                  : ranker->countBm25Matches(vector.singleTerms, scratch);
  }
  return ranking;
}

QueryRanking SearchEngine::rankShards(const QueryVector& vector, const SearchOptions& options,
                                      int32_t depth, bool count,
                                      std::optional<size_t>& matches) const {
  DocumentRanker::Scratch scratch;
  scratch.setBm25Parameters(options.bm25Parameters);
  scratch.setScoringModel(options.scoring);
  QueryRanking ranking;
  size_t shardMatches = 0;
  // Shard and row in one document number.
  for (const ShardedRanker::Candidate& candidate : index_.sharded()->rankKept(
           vector.vector, vector.singleTerms, depth, options.bm25, options.bm25Parameters, scratch,
           count ? &shardMatches : nullptr)) {
    ranking.documents.push_back(RankedDocument{
        static_cast<int32_t>(candidate.shard) * DocTermMatrix::kMatrixRows + candidate.row,
        candidate.score});
  }
  if (count) matches = shardMatches;
  ranking.scoreDigits = options.bm25 ? kBm25ScoreDigits : kDotProductScoreDigits;
  // A ranking of shards is a single one (no feedback): marlet's tag.
  ranking.tag = kRunTag;
  return ranking;
}

void SearchEngine::pageRanking(QueryRanking& ranking, const DocumentFilter* filter,
                               std::optional<size_t> matches, const SearchOptions& options,
                               SearchResponse& response) const {
  std::vector<RankedDocument>& matching = ranking.documents;
  if (filter != nullptr) {
    matching.erase(
        std::remove_if(matching.begin(), matching.end(),
                       [&](const RankedDocument& document) { return !(*filter)(document.row); }),
        matching.end());
  }
  // Uncounted, the ranking holds every match when it holds fewer than it
  // was asked for.
  response.total = static_cast<int32_t>(matches.has_value() ? *matches : matching.size());
  response.documents.reserve(matching.size());
  for (const RankedDocument& document : matching) response.documents.push_back(document.row);
  const size_t first = std::min(static_cast<size_t>(std::max(options.offset, 0)), matching.size());
  const size_t last = std::min(first + static_cast<size_t>(options.k), matching.size());
  for (size_t i = first; i < last; ++i) {
    const RankedDocument& document = matching[i];
    SearchHit hit;
    hit.rank = static_cast<int32_t>(i + 1);
    hit.document = document.row;
    hit.score = document.score;
    hit.scoreDigits = ranking.scoreDigits;
    hit.path = documentPath(document.row);
    response.hits.push_back(std::move(hit));
  }
}

void SearchEngine::addSnippets(const std::vector<std::string>& terms,
                               std::vector<SearchHit>& hits) const {
  // Each hit's snippet reads its own document: the reads run on the jobs'
  // threads, each with a finder of its own, and land in the hit's place.
  parallelFor(jobs_, hits.size(), [&](size_t i) {
    SnippetFinder snippets(terms);
    SearchHit& hit = hits[i];
    // Snippet and title come from the document's text, a record's read from
    // where the index says it is.
    DocumentText text(documentSource(hit.document));
    hit.snippet = snippets.find(text);
    hit.title = text.title();
  });
}

bool SearchEngine::isSharded(const std::string& indexDirectory) {
  return LoadedIndex::isSharded(indexDirectory);
}

std::string SearchEngine::documentPath(int32_t document) const {
  if (document < 0) return "";
  if (index_.sharded() != nullptr) {
    return index_.sharded()->keptPath(static_cast<size_t>(document / DocTermMatrix::kMatrixRows),
                                      document % DocTermMatrix::kMatrixRows);
  }
  if (document >= DocTermMatrix::kMatrixRows) return "";
  return std::string(index_.documentIndex().slotPath(document));
}

std::string SearchEngine::documentName(int32_t document) const {
  const std::string path = documentPath(document);
  return path.empty() ? std::string() : runName(path);
}

std::optional<int32_t> SearchEngine::documentNamed(std::string_view docno) const {
  std::call_once(names_once_, [this] {
    const int32_t shards =
        index_.sharded() != nullptr ? static_cast<int32_t>(index_.sharded()->shardCount()) : 1;
    for (int32_t shard = 0; shard < shards; ++shard) {
      for (int32_t row = 0; row < DocTermMatrix::kMatrixRows; ++row) {
        const int32_t document = shard * DocTermMatrix::kMatrixRows + row;
        const std::string name = documentName(document);
        if (name.empty()) continue;
        const auto [at, added] = names_.emplace(name, document);
        if (!added) at->second = -1;
      }
    }
  });
  const auto found = names_.find(std::string(docno));
  if (found == names_.end() || found->second < 0) return std::nullopt;
  return found->second;
}

std::optional<DocumentOrigin> SearchEngine::documentOrigin(int32_t document) const {
  if (document < 0) return std::nullopt;
  const size_t folder = static_cast<size_t>(document / DocTermMatrix::kMatrixRows);
  if (folder >= index_.docsFolders().size()) return std::nullopt;
  return index_.documentOrigins(folder).find(document % DocTermMatrix::kMatrixRows);
}

DocumentText::Source SearchEngine::documentSource(int32_t document) const {
  DocumentText::Source source;
  const std::string path = documentPath(document);
  if (path.empty()) return source;
  const std::optional<DocumentOrigin> origin = documentOrigin(document);
  // A compressed file of the files format has an origin too: its own path
  // (of which a docindex slot may hold only the first bytes).
  const bool ownFile = origin.has_value() &&
                       (origin->file == path || (path.size() + 1 >= DocumentIndex::kSlotBytes &&
                                                 origin->file.starts_with(path)));
  if (origin.has_value() && (records_.records() || !ownFile)) {
    source.path = openablePath(origin->file);
    source.record = true;
    source.offset = origin->offset;
    source.length = origin->length;
    source.records = records_;
    return source;
  }
  source.path = openablePath(origin.has_value() ? origin->file : path);
  return source;
}

std::string SearchEngine::locateDocuments(const std::string& indexDirectory) {
  constexpr size_t kSamples = 8;
  std::vector<std::string> samples;
  for (int32_t document = 0; document < DocTermMatrix::kMatrixRows && samples.size() < kSamples;
       ++document) {
    // A record's path is its id: its collection file is what must open.
    if (const std::optional<DocumentOrigin> origin = documentOrigin(document)) {
      samples.push_back(origin->file);
      continue;
    }
    std::string path = documentPath(document);
    if (!path.empty()) samples.push_back(std::move(path));
  }
  locator_.emplace(indexDirectory, samples);
  return locator_->warning();
}

}  // namespace toolchain
