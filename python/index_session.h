// IndexSession is an index directory opened for the Python package: loaded
// once, with the stopword table it was built with (DIR/docs/hashed.dat), so
// that queries are analysed in process and nothing is read from or written
// to the working folder. It ranks through the search engine
// (search-engine/search_engine.h), which ranks as `marlet --rank` does:
// - search: one query, a query set of one (its own length is the mean query
//   length), with each hit's title;
// - batchSearch: a set of queries, weighted as marlet weighs a query folder
//   or topics file of them (the mean query length over the whole set), each
//   ranked on one of the threads, the run lines in the order given, the
//   same for every thread count.
// Every operation may run while others run on other threads.
#ifndef PYTHON_INDEX_SESSION_H_
#define PYTHON_INDEX_SESSION_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "python/ranking_request.h"
#include "search-engine/search_engine.h"

namespace toolchain {

class IndexSession {
 public:
  // One hit of a search.
  struct Hit {
    int32_t rank = 0;
    std::string docno;
    double score = 0.0;
    std::string title;
  };
  // One run line: query id, docno, rank, the score, its text as the run
  // line writes it, and the tag ("marlet", or the feedback method's for a
  // query that feedback expanded).
  struct RunRow {
    std::string queryId;
    std::string docno;
    int32_t rank = 0;
    double score = 0.0;
    std::string scoreText;
    std::string tag;
  };

  // Opens `indexDirectory` as search does (the model's rows kept for
  // feedback unless the index is cut into shards). Fatal conditions are the
  // load's (retrieval/loaded_index.h): the programs' messages and statuses.
  explicit IndexSession(const std::string& indexDirectory);
  IndexSession(const IndexSession&) = delete;
  IndexSession& operator=(const IndexSession&) = delete;

  // The best request.options.k documents for the query text `query`, each
  // with its title. Empty for a query without terms. Feedback on an index
  // of shards, and the scores lm and dfr there, are refused with marlet's
  // messages.
  std::vector<Hit> search(const std::string& query, const RankingRequest& request) const;

  // The run of the queries `queries` (id, text), in that order: at most
  // request.options.k lines each, ranked on `threads` threads (at least 1).
  // The query ids become run ids as marlet makes them from query names
  // (white space replaced). A query without terms has no lines.
  std::vector<RunRow> batchSearch(const std::vector<std::pair<std::string, std::string>>& queries,
                                  const RankingRequest& request, int threads) const;

  // N: the number of documents.
  int32_t documentCount() const { return engine_.documentCount(); }

 private:
  // Refuses what an index of shards cannot rank.
  void checkShards(const RankingRequest& request) const;

  SearchEngine engine_;
};

}  // namespace toolchain

#endif  // PYTHON_INDEX_SESSION_H_
