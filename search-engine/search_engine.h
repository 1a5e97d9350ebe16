// SearchEngine answers queries over one index directory, loaded once: the
// vocabulary, the document index and the model that `tarnix --trace DIR`
// wrote, and the stopword table it indexed with (DIR/docs/hashed.dat). A
// query is analysed and ranked by the code marlet ranks with (retrieval/):
// its text is scanned,
// stopwords are removed, tokens are stemmed and stopwords removed again, the
// query weighting builds the vector (phrases included) and the document
// ranker scores it, so every hit carries exactly the score `marlet --rank`
// gives that document for a query file holding the same text.
//
// An index directory cut into shards (a manifest DIR/shards) is ranked as
// one collection through the ShardedRanker, with every shard kept in
// memory; a hit's document number is then shard * 30011 + row. Feedback
// needs an index of one document index, as in marlet.
//
// A query is a query set of one: the mean query length that weightMethods 2
// and 3 read is the query's own length, as marlet gives it for a directory
// that holds this one query. No thesaurus is used (as marlet with a missing
// thesaurus file).
#ifndef SEARCH_SEARCH_ENGINE_H_
#define SEARCH_SEARCH_ENGINE_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index-directory/document_origin_table.h"
#include "index-text/document_origin_file.h"

#include "ranking/scoring_model.h"
#include "record-input/record_options.h"
#include "retrieval/loaded_index.h"
#include "retrieval/query_ranking.h"
#include "retrieval/query_vector.h"
#include "retrieval/query_weighting.h"
#include "search-engine/document_locator.h"
#include "search-engine/document_text.h"
#include "search-engine/search_hit.h"
#include "search-engine/search_options.h"
#include "text-analysis/stem_cache.h"
#include "text-analysis/token_list.h"

namespace toolchain {

struct SearchResponse {
  std::vector<SearchHit> hits;
  // How many documents match in all (the hits are a page of them).
  int32_t total = 0;
  // The query's processed terms (after stopword removal and stemming).
  std::vector<std::string> terms;
  // Every matching document's number (as filtered), best first, when a
  // filter was given; else those of the hits.
  std::vector<int32_t> documents;
  // The query has no token left after stopword removal and stemming.
  bool noTerms = false;
  // What the query weighting has to say on standard output (marlet prints
  // the same for the query); the caller prints it. Nothing for a query the
  // engine weighs with IrMethod 1.
  std::string console;
};

class SearchEngine {
 public:
  // Loads the index directory `indexDirectory` (retrieval/loaded_index.h)
  // and its stopword table; with `keepRows` it also
  // keeps the model's term counts, which feedback needs. Queries are
  // analysed as the index's documents were (DIR/docs/analysis). Fatal
  // conditions are those of marlet's loads (the same messages and statuses),
  // and a missing DIR/docs/hashed.dat: "error open file:<path>\n" on
  // standard output, status 1, then a hint on standard error. The snippets
  // of a search are read on `jobs` threads (at least 1); the hits do not
  // depend on it.
  SearchEngine(const std::string& indexDirectory, int jobs, bool keepRows = false,
               bool verbose = false);
  // How a program opens its index beyond the jobs: the rows for feedback
  // (always, or only when the index is one document index, so that a
  // sharded index is opened without them rather than refused), whether the
  // load says which files it reads, and the score that refuses an index of
  // shards (LoadedIndex::Options). The index is opened once: every question
  // of the program about it is asked of the engine.
  struct Opening {
    bool keepRows = false;
    bool keepRowsUnlessSharded = false;
    bool verbose = false;
    std::optional<ScoringModel::Kind> shardsRefusedFor;
    // Whether `jobs` bounds the opening's threads too; when not, the index
    // is read on every processor.
    bool jobsBoundOpening = false;
  };
  SearchEngine(const std::string& indexDirectory, int jobs, const Opening& opening);
  SearchEngine(const SearchEngine&) = delete;
  SearchEngine& operator=(const SearchEngine&) = delete;

  // Says whether a ranked document (by its number) stays among the hits.
  using DocumentFilter = std::function<bool(int32_t document)>;

  // The best documents for `query` (its text, as a query file would hold
  // it), with feedback (only when the rows are kept) ranked again over the
  // expanded query; of those `filter` (when given) keeps, the total count
  // and a page: at most options.k after the options.offset best, each with
  // its snippet and title. Writes nothing: what the weighting says is in the
  // response's console text. Searches may run on several threads at the same
  // time: each keeps its own stems, weighting and accumulators.
  SearchResponse search(std::string_view query, const SearchOptions& options,
                        const DocumentFilter* filter = nullptr) const;

  // The best documents for the weighted query `vector`, at most options.k,
  // by the options' score and feedback exactly as a search ranks them (the
  // options' offset and count are not looked at): the ranking step alone,
  // for callers that weigh a set of queries themselves. Document numbers are
  // those documentName takes. May run on several threads at the same time.
  QueryRanking rankVector(const QueryVector& vector, const SearchOptions& options) const;

  // The index the engine opened, with its stopword table.
  const LoadedIndex& loadedIndex() const { return index_; }

  // The processed terms of `query` (after stopword removal and stemming),
  // as a search of it would rank them.
  std::vector<std::string> queryTerms(std::string_view query) const;

  // Checks that a sample of the index's documents opens from the current
  // folder, else resolves relative paths against the folder tarnix ran in
  // (document_locator.h). Returns what to tell the user once, or "". Call
  // it before searches start.
  std::string locateDocuments(const std::string& indexDirectory);

  // The path to open for the document path `path` (after locateDocuments).
  std::string openablePath(const std::string& path) const {
    return locator_.has_value() ? locator_->locate(path) : path;
  }

  // The path of document `document` (its number in the index), or empty
  // when the index holds no document of that number.
  std::string documentPath(int32_t document) const;

  // The docno of document `document`: the name run lines give it (the base
  // name of its path, or a record's id), "" when the index holds no such
  // document.
  std::string documentName(int32_t document) const;

  // The number of the one document whose docno is `docno`; none when no
  // document, or more than one, has that name. The names are gathered the
  // first time it is asked (every document of the index, once).
  std::optional<int32_t> documentNamed(std::string_view docno) const;

  // Where the bytes of document `document` are when it is a record or a
  // compressed file (the index's "records" file, as the load read it),
  // or nothing: its path is then the file to show.
  std::optional<DocumentOrigin> documentOrigin(int32_t document) const;

  // What to open as the text of document `document` (document_text.h): its
  // file, or its record in its collection file, in the record format the
  // index was built with; paths as openablePath gives them. An empty path
  // when the index holds no document of that number.
  DocumentText::Source documentSource(int32_t document) const;

  // How the index's records were read (the index's record format file);
  // the files format for an index of files, or one that did not record it.
  const RecordOptions& recordOptions() const { return records_; }

  // N: the number of documents (model lines).
  int32_t documentCount() const { return index_.documentCount(); }

  // True when the rows feedback needs are kept (keepRows was given).
  bool offersFeedback() const { return index_.rows() != nullptr; }

  // True when `indexDirectory` holds a shard manifest.
  static bool isSharded(const std::string& indexDirectory);
  // True when the index opened is cut into shards.
  bool sharded() const { return index_.sharded() != nullptr; }

 private:
  // Scans `query` into `rawTokens` and its processed tokens into
  // `queryTokens`, stemming with `stems`; returns the processed terms
  // (none: no terms).
  std::vector<std::string> analyseQuery(std::string_view query, StemCache& stems,
                                        TokenList& rawTokens, TokenList& queryTokens) const;
  // The weighting of a query of `queryLength` processed tokens by
  // options.weightMethod, a query set of one. The records of the vectors it
  // builds are valid as long as it lives.
  QueryWeighting weightingFor(const SearchOptions& options, size_t queryLength) const;
  // The ranking step of a search for `vector`: the best offset + k
  // documents by their numbers (shard * rows + row in an index of shards),
  // or every matching one with `everyMatch`, by the options' score, with
  // the options' feedback. `matches` is set to the count of every match
  // when options.countMatches asks for it and the ranking does not hold
  // them all.
  QueryRanking rankQuery(const QueryVector& vector, const SearchOptions& options, bool everyMatch,
                         std::optional<size_t>& matches) const;
  // The ranking of a sharded index for `vector`, to `depth` documents; with
  // `count`, also the count of every match in `matches`.
  QueryRanking rankShards(const QueryVector& vector, const SearchOptions& options, int32_t depth,
                          bool count, std::optional<size_t>& matches) const;
  // Fills the total, the documents and the page of hits of `response` from
  // `ranking`, of which `filter` (when given) keeps some, and `matches`
  // when counted.
  void pageRanking(QueryRanking& ranking, const DocumentFilter* filter,
                   std::optional<size_t> matches, const SearchOptions& options,
                   SearchResponse& response) const;
  // Reads each of `hits`' snippet (of `terms`) and title from its document,
  // on the jobs' threads.
  void addSnippets(const std::vector<std::string>& terms, std::vector<SearchHit>& hits) const;

  // The index with its stopword table; its rows kept with keepRows, every
  // shard kept for a sharded index.
  LoadedIndex index_;
  int jobs_;
  RecordOptions records_;
  std::optional<DocumentLocator> locator_;
  // Every docno with its document's number, -1 for a name several
  // documents share; filled once, when first needed.
  mutable std::once_flag names_once_;
  mutable std::unordered_map<std::string, int32_t> names_;
};

}  // namespace toolchain

#endif  // SEARCH_SEARCH_ENGINE_H_
