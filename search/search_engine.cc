#include "search/search_engine.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/parallel_for.h"
#include "platform/processor_count.h"
#include "retrieval/query_ranking.h"
#include "retrieval/query_tokens.h"
#include "retrieval/relevance_feedback.h"
#include "retrieval/trec_run_line.h"
#include "search/snippet_finder.h"
#include "text-analysis/token_scanner.h"

namespace {

LoadedIndex::Options searchOptions(int jobs, bool keepRows, bool verbose) {
  LoadedIndex::Options options;
  options.verbose = verbose;
  // Opening reads the vocabulary and the shards on every processor: the
  // index is the same for any number of threads, and start-up is what a
  // search waits for.
  options.loadJobs = availableProcessors();
  options.shardJobs = std::max(jobs, availableProcessors());
  options.feedback = keepRows;
  options.keepShards = true;
  options.indexStopwords = true;
  return options;
}

}  // namespace

SearchEngine::SearchEngine(const std::string& indexDirectory, int jobs, bool keepRows, bool verbose)
    : index_(indexDirectory, searchOptions(jobs, keepRows, verbose)), jobs_(jobs) {}

SearchResponse SearchEngine::search(std::string_view query, const SearchOptions& options) const {
  SearchResponse response;
  // Everything a search changes is its own: the stems, the weighting (with
  // this query's length) and the ranking's accumulators.
  StemCache stems;
  TokenList rawTokens;
  TokenList queryTokens;
  scanText(query, index_.analysis(), rawTokens);
  copyTokens(rawTokens, queryTokens);
  normaliseQueryTokens(queryTokens, index_.stopwords(), stems);
  if (queryTokens.isEmpty()) {
    response.noTerms = true;
    return response;
  }
  // The processed terms, before the weighting appends the phrases found.
  std::vector<std::string> terms;
  queryTokens.rewind();
  do {
    terms.push_back(*queryTokens.currentText());
  } while (queryTokens.next());

  // IrMethod 1: every term of a query is weighted, as marlet's usual runs.
  QueryWeighting weighting(index_.vocabulary(), index_.thesaurus(), index_.documentCount(),
                           index_.logDocumentCount(), 1, options.weightMethod);
  // A query set of one: the mean query length is this query's length.
  weighting.setAverageQueryLength(static_cast<float>(queryTokens.size()));
  std::string console;
  const QueryVector vector = weighting.buildQueryVector(queryTokens, rawTokens, console);
  if (!console.empty()) std::fwrite(console.data(), 1, console.size(), stdout);
  if (vector.vector.empty()) return response;
  const DocumentRanker* ranker = index_.ranker();
  DocumentRanker::Scratch scratch;
  scratch.setBm25Parameters(options.bm25Parameters);
  scratch.setScoringModel(options.scoring);
  const bool feedback = index_.rows() != nullptr &&
                        options.feedback.method != FeedbackSettings::Method::kNone;
  std::optional<RelevanceFeedback> expansion;
  if (feedback) expansion.emplace(*index_.rows(), *ranker, index_.vocabulary(), options.feedback);
  QueryRanking ranking;
  if (index_.sharded() != nullptr) {
    // Shard and row in one document number.
    for (const ShardedRanker::Candidate& candidate :
         index_.sharded()->rankKept(vector.vector, vector.singleTerms, options.k, options.bm25,
                                    options.bm25Parameters, scratch)) {
      ranking.documents.push_back(DocumentRanker::RankedDocument{
          static_cast<int32_t>(candidate.shard) * DocTermMatrix::kMatrixRows + candidate.row,
          candidate.score});
    }
    ranking.scoreDigits = options.bm25 ? kBm25ScoreDigits : kDotProductScoreDigits;
  } else {
    ranking = rankQueryDocuments(*ranker, scratch, vector, options.scoring.kind, options.k,
                                 expansion.has_value() ? &*expansion : nullptr, options.feedback);
  }

  int32_t rank = 0;
  for (const DocumentRanker::RankedDocument& document : ranking.documents) {
    SearchHit hit;
    hit.rank = ++rank;
    hit.document = document.row;
    hit.score = document.score;
    hit.scoreDigits = ranking.scoreDigits;
    hit.path = documentPath(document.row);
    response.hits.push_back(std::move(hit));
  }
  // Each hit's snippet reads its own document: the reads run on the jobs'
  // threads, each with a finder of its own, and land in the hit's place.
  parallelFor(jobs_, response.hits.size(), [&](size_t i) {
    SnippetFinder snippets(terms);
    response.hits[i].snippet = snippets.find(response.hits[i].path);
  });
  return response;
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
