/*
 * Opens an index directory and answers queries against it. The constructor loads the vocabulary,
 * the stopwords and either one document index with its model or the shards, and prepares a query
 * weighting for each of the three methods. A search scans and normalises the query text, weights
 * the terms into a vector, ranks the documents, cuts out the requested page and then reads the hit
 * documents for snippets and titles. The document numbers in the hits belong to this engine, and
 * documentPath turns them back into paths.
 */
#include "search/search_engine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/parallel_for.h"
#include "index-store/index_analysis.h"
#include "index-store/shard_manifest.h"
#include "platform/file_system.h"
#include "query-builder/query_ranking.h"
#include "query-builder/query_tokens.h"
#include "query-builder/relevance_feedback.h"
#include "query-builder/trec_run_line.h"
#include "search/snippet_finder.h"
#include "search/title_finder.h"
#include "text-analysis/token_scanner.h"

// The order matters: hyphen splitting is set from the index's own record before a query is
// scanned, and the vocabulary is loaded before the weightings are built on it.
SearchEngine::SearchEngine(const std::string& indexDirectory, int jobs, bool keepRows)
    : thesaurus_(vocabulary_), jobs_(jobs) {
  const std::string docs = indexDirectory + "/docs/";
  setHyphenSplitting(IndexAnalysis::read(indexDirectory).splitHyphens);
  vocabulary_.loadVocabulary(docs + "vocabulary");
  const bool sharded = isSharded(indexDirectory);
  if (sharded) {
    // Feedback works on rows_, which is filled from model_; a sharded index returns below before
    // that step, so the request is refused here.
    if (keepRows) {
      failOnStderr("Error: --feedback needs an index of one document index, not of shards\n", 1);
    }
    sharded_.emplace(indexDirectory, jobs);
    document_count_ = sharded_->documentCount();
  } else {
    document_index_.loadDocumentIndex(docs + "docindex");
    document_count_ = model_.readMatrix(docs + "model");
  }
  const std::string stopwordPath = docs + "hashed.dat";
  File stopwords = File::openForReading(stopwordPath);
  if (!stopwords.isOpen()) {
    failOnStdout("error open file:" + stopwordPath + "\n", 1,
                 failureDetail("cannot open", stopwordPath, errno) +
                     " (tarnix --trace keeps its stopword table there; index the collection "
                     "again)");
  }
  stopwords_ = readStopwordTable(stopwords);

  // Stays 0 for an empty index, where the logarithm of 0 would be minus infinity.
  float logDocumentCount = 0.0f;
  if (document_count_ > 0) {
    logDocumentCount = static_cast<float>(std::log(static_cast<double>(document_count_)));
  }
  // IrMethod 1: every term of a query is weighted, as marlet's usual runs.
  for (int32_t method = 1; method <= 3; ++method) {
    // Method 1 goes to slot 0 and method 3 to slot 2; search() uses the same shift and relies on
    // weightMethod being 1 to 3.
    weightings_[static_cast<size_t>(method - 1)].emplace(vocabulary_, thesaurus_, document_count_,
                                                         logDocumentCount, 1, method);
  }
  if (sharded) {
    sharded_->keepShards();
    return;
  }
  // Equal scores go by docno as in marlet's run lines: the base name of the
  // path, or the row number for a row without one.
  std::vector<std::string> docnos;
  docnos.reserve(DocTermMatrix::kMatrixRows);
  // Rows without a path get an entry too, so that the position in docnos equals the row number.
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    std::string name = runName(document_index_.slotPath(r));
    docnos.push_back(name.empty() ? std::to_string(r) : std::move(name));
  }
  // ranker_ and rows_ must both be built from model_ before the loop below clears its rows.
  ranker_.emplace(model_, document_count_, std::move(docnos));
  if (keepRows) rows_.emplace(model_);
  // The postings (and the kept rows) hold all that ranking needs; the
  // model's rows are not used again.
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) model_.row(r).clear();
}

// Fills two lists: rawTokens keeps the words as scanned, queryTokens becomes the normalised copy.
// The weighting takes both, so the copy must be made before normalising.
std::vector<std::string> SearchEngine::analyseQuery(std::string_view query, TokenList& rawTokens,
                                                   TokenList& queryTokens) {
  scanText(query, rawTokens);
  copyTokens(rawTokens, queryTokens);
  normaliseQueryTokens(queryTokens, stopwords_, stem_cache_);
  // The processed terms, before the weighting appends the phrases found.
  std::vector<std::string> terms;
  // The do-while below reads the current token before it asks for the next, so an empty list must
  // leave here.
  if (queryTokens.isEmpty()) return terms;
  queryTokens.rewind();
  do {
    terms.push_back(*queryTokens.currentText());
  } while (queryTokens.next());
  return terms;
}

std::vector<std::string> SearchEngine::queryTerms(std::string_view query) {
  TokenList rawTokens;
  TokenList queryTokens;
  return analyseQuery(query, rawTokens, queryTokens);
}

SearchResponse SearchEngine::search(std::string_view query, const SearchOptions& options,
                                    const DocumentFilter* filter) {
  SearchResponse response;
  TokenList rawTokens;
  TokenList queryTokens;
  const std::vector<std::string> terms = analyseQuery(query, rawTokens, queryTokens);
  if (terms.empty()) {
    response.noTerms = true;
    return response;
  }

  QueryWeighting& weighting = *weightings_[static_cast<size_t>(options.weightMethod - 1)];
  // A query set of one: the mean query length is this query's length.
  weighting.setAverageQueryLength(static_cast<float>(queryTokens.size()));
  const QueryVector vector = weighting.buildQueryVector(queryTokens, rawTokens);
  // The query had terms, but the weighting left none in the vector: total stays 0 and noTerms
  // stays false, which callers report as no match.
  if (vector.vector.empty()) return response;
  if (ranker_.has_value()) ranker_->setBm25Parameters(options.bm25Parameters);
  const bool feedback =
      rows_.has_value() && options.feedback.method != FeedbackSettings::Method::kNone;
  std::optional<RelevanceFeedback> expansion;
  if (feedback) expansion.emplace(*rows_, *ranker_, vocabulary_, options.feedback);
  // Every matching document is ranked, so that the hits can be counted and
  // paged; the best k of them are those a ranking to depth k gives.
  const int32_t depth = std::max(options.k, document_count_);
  QueryRanking ranking;
  if (sharded_.has_value()) {
    // Shard and row in one document number.
    for (const ShardedRanker::Candidate& candidate :
         sharded_->rankKept(vector.vector, vector.singleTerms, depth, options.bm25,
                            options.bm25Parameters)) {
      // documentPath undoes this sum by division and remainder: shard 2, row 5 becomes 2 *
      // kMatrixRows + 5, which gives back 2 and 5.
      ranking.documents.push_back(DocumentRanker::RankedDocument{
          static_cast<int32_t>(candidate.shard) * DocTermMatrix::kMatrixRows + candidate.row,
          candidate.score});
    }
    ranking.scoreDigits = options.bm25 ? kBm25ScoreDigits : kDotProductScoreDigits;
  } else {
    ranking = rankQueryDocuments(*ranker_, vector, options.bm25, depth,
                                 expansion.has_value() ? &*expansion : nullptr, options.feedback);
  }

  std::vector<DocumentRanker::RankedDocument>& matching = ranking.documents;
  // Filtered before counting, so total, ranks and paging cover just the documents the filter
  // accepts.
  if (filter != nullptr) {
    matching.erase(std::remove_if(matching.begin(), matching.end(),
                                  [&](const DocumentRanker::RankedDocument& document) {
                                    return !(*filter)(document.row);
                                  }),
                   matching.end());
  }
  response.total = static_cast<int32_t>(matching.size());
  response.terms = terms;
  // With offset 10, k 10 and 16 matches, first is 10 and last is 16, so the hits carry ranks 11 to
  // 16. An offset beyond the matches makes both equal to the size: no hits, but total still tells
  // the count. A negative offset counts as 0.
  const size_t first = std::min(static_cast<size_t>(std::max(options.offset, 0)), matching.size());
  const size_t last = std::min(first + static_cast<size_t>(options.k), matching.size());
  for (size_t i = first; i < last; ++i) {
    const DocumentRanker::RankedDocument& document = matching[i];
    SearchHit hit;
    hit.rank = static_cast<int32_t>(i + 1);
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
    const std::string path = openablePath(response.hits[i].path);
    // response.hits has its final size by now, so the threads write to separate elements and need
    // no lock.
    response.hits[i].snippet = snippets.find(path);
    response.hits[i].title = findTitle(path);
  });
  return response;
}

bool SearchEngine::isSharded(const std::string& indexDirectory) {
  return pathExists(indexDirectory + "/" + ShardManifest::kFileName);
}

// Returns an empty string for a negative number and, in an unsharded index, for one beyond the
// rows, so callers can test for an empty path instead of checking ranges.
std::string SearchEngine::documentPath(int32_t document) const {
  if (document < 0) return "";
  if (sharded_.has_value()) {
    return sharded_->keptPath(static_cast<size_t>(document / DocTermMatrix::kMatrixRows),
                              document % DocTermMatrix::kMatrixRows);
  }
  if (document >= DocTermMatrix::kMatrixRows) return "";
  return std::string(document_index_.slotPath(document));
}

// Builds the locator from up to eight non-empty paths among the first kMatrixRows document
// numbers, which in a sharded index all lie in shard 0. The caller prints the returned warning
// unless it is empty.
std::string SearchEngine::locateDocuments(const std::string& indexDirectory) {
  constexpr size_t kSamples = 8;
  std::vector<std::string> samples;
  for (int32_t document = 0; document < DocTermMatrix::kMatrixRows && samples.size() < kSamples;
       ++document) {
    std::string path = documentPath(document);
    if (!path.empty()) samples.push_back(std::move(path));
  }
  locator_.emplace(indexDirectory, samples);
  return locator_->warning();
}
