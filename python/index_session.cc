/*
 * Answers queries against an index that the constructor loads once. Both search and batchSearch
 * check the request against a sharded index first. A single query then goes whole to the engine,
 * while a batch is analysed and weighted here: one parallel pass counts tokens, their mean is set
 * on the weighting, and a second parallel pass ranks. Within a pass each query's result goes to a
 * slot of its own, which keeps the output order independent of the threads.
 */
#include "python/index_session.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "base/number_format.h"
#include "concurrency/parallel_for.h"
#include "ranking/ranked_document.h"
#include "retrieval/loaded_index.h"
#include "retrieval/query_ranking.h"
#include "retrieval/query_tokens.h"
#include "retrieval/query_vector.h"
#include "retrieval/query_weighting.h"
#include "retrieval/trec_run_line.h"
#include "text-analysis/stem_cache.h"
#include "text-analysis/token_list.h"
#include "text-analysis/token_scanner.h"

namespace toolchain {

namespace {

// The choice is made at opening because the session does not yet know whether a later request will
// ask for feedback.
SearchEngine::Opening sessionOpening() {
  SearchEngine::Opening opening;
  opening.keepRowsUnlessSharded = true;
  return opening;
}

// Runs body(first, last) over `count` items cut into at most `threads`
// ranges in order, one range per thread, so that each range keeps one stem
// cache.
template <typename Body>
void forRanges(int threads, size_t count, const Body& body) {
  // A thread count of 0 or less is taken as 1, and there are never more ranges than items, so no
  // range is empty. With no items there are no ranges.
  const size_t ranges = std::min(count, static_cast<size_t>(std::max(threads, 1)));
  // Neighbouring ranges share a bound, so they cover the items without gap or overlap: 10 items in
  // 3 ranges give 0 to 3, 3 to 6 and 6 to 10, each end excluded.
  parallelFor(static_cast<int>(ranges), ranges,
              [&](size_t range) { body(count * range / ranges, count * (range + 1) / ranges); });
}

}  // namespace

IndexSession::IndexSession(const std::string& indexDirectory)
    : engine_(indexDirectory, 1, sessionOpening()) {
  // Titles are read from the documents: relative paths are resolved
  // against the folder the index was built in when they do not open from
  // here.
  engine_.locateDocuments(indexDirectory);
}

// Returns at once for an index that is not sharded. Feedback is tested before the scoring model,
// so a request with both gets the feedback message.
void IndexSession::checkShards(const RankingRequest& request) const {
  if (!engine_.sharded()) return;
  if (request.options.feedback.method != FeedbackSettings::Method::kNone) {
    failOnStderr("Error: --feedback needs an index of one document index, not of shards\n", 1);
  }
  LoadedIndex::refuseShardsFor(request.options.scoring.kind);
}

std::vector<IndexSession::Hit> IndexSession::search(const std::string& query,
                                                    const RankingRequest& request) const {
  checkShards(request);
  SearchOptions options = request.options;
  // A Hit has no place for a match count, so counting is switched off, on a copy because the
  // request is const.
  options.countMatches = false;
  const SearchResponse response = engine_.search(query, options);
  std::vector<Hit> hits;
  hits.reserve(response.hits.size());
  for (const SearchHit& hit : response.hits) {
    hits.push_back(Hit{hit.rank, engine_.documentName(hit.document), hit.score, hit.title});
  }
  return hits;
}

std::vector<IndexSession::RunRow> IndexSession::batchSearch(
    const std::vector<std::pair<std::string, std::string>>& queries, const RankingRequest& request,
    int threads) const {
  checkShards(request);
  const LoadedIndex& index = engine_.loadedIndex();
  const size_t count = queries.size();
  // Scans `text` into `raw` and its processed tokens into `processed`.
  const auto analyse = [&index](const std::string& text, StemCache& stems, TokenList& raw,
                                TokenList& processed) {
    // Normalising works in place on the copy, so that `raw` keeps the tokens as scanned;
    // buildQueryVector takes both lists.
    scanText(text, index.analysis(), raw);
    copyTokens(raw, processed);
    normaliseQueryTokens(processed, index.stopwords(), stems);
  };

  // As marlet's counting walk: the mean number of processed tokens over
  // every query, those without any among them.
  std::vector<size_t> lengths(count, 0);
  // No query can be weighted before the mean over all of them is known, so this pass keeps only
  // the counts and the ranking pass scans the texts again.
  forRanges(threads, count, [&](size_t first, size_t last) {
    StemCache stems;
    for (size_t i = first; i < last; ++i) {
      TokenList raw;
      TokenList processed;
      analyse(queries[i].second, stems, raw, processed);
      lengths[i] = processed.size();
    }
  });
  int64_t tokens = 0;
  for (const size_t length : lengths) tokens += static_cast<int64_t>(length);
  QueryWeighting weighting(index.vocabulary(), index.thesaurus(), index.documentCount(),
                           index.logDocumentCount(), 1, request.options.weightMethod);
  // Avoids dividing 0 by 0 for an empty batch. Queries of 2, 4 and 0 tokens give a mean of 6 / 3 =
  // 2.
  if (count > 0) {
    weighting.setAverageQueryLength(
        static_cast<float>(static_cast<double>(tokens) / static_cast<double>(count)));
  }

  // Each query's rows, merged in the order given.
  std::vector<std::vector<RunRow>> rows(count);
  // The threads share `weighting`, whose mean must be set before this pass starts, and each fills
  // rows[i] only for the queries of its range.
  forRanges(threads, count, [&](size_t first, size_t last) {
    StemCache stems;
    for (size_t i = first; i < last; ++i) {
      TokenList raw;
      TokenList processed;
      analyse(queries[i].second, stems, raw, processed);
      std::string console;
      const QueryVector vector = weighting.buildQueryVector(processed, raw, console);
      // The query still counted in the mean above; its rows stay empty, so it adds no lines.
      if (vector.vector.empty()) continue;
      const QueryRanking ranking = engine_.rankVector(vector, request.options);
      const std::string queryId = runName(queries[i].first);
      int32_t rank = 0;
      for (const RankedDocument& document : ranking.documents) {
        RunRow row;
        row.queryId = queryId;
        row.docno = engine_.documentName(document.row);
        row.rank = ++rank;
        row.score = document.score;
        // The text has the digits the ranking asks for, while row.score keeps the number itself.
        appendGeneral(row.scoreText, document.score, ranking.scoreDigits);
        row.tag = std::string(ranking.tag);
        rows[i].push_back(std::move(row));
      }
    }
  });
  std::vector<RunRow> run;
  for (std::vector<RunRow>& query : rows) {
    for (RunRow& row : query) run.push_back(std::move(row));
  }
  return run;
}

}  // namespace toolchain
