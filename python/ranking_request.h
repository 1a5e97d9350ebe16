// RankingRequest is how the Python package asks for a ranking: the score,
// the feedback method and the named parameters of a search call, read by the
// option parser marlet and search share (retrieval/ranking_options.h), so
// that a value refused there is refused here with the same message, and a
// value taken there ranks here exactly as there.
#ifndef PYTHON_RANKING_REQUEST_H_
#define PYTHON_RANKING_REQUEST_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "search-engine/search_options.h"

namespace toolchain {

struct RankingRequest {
  // The ranking as the search engine takes it: k, the score, feedback,
  // BM25's parameters and the query weighting (weightMethod).
  SearchOptions options;
};

// The request for `k` documents by the score `score` ("bm25", "lm", "dfr",
// or "dot" for the dot product of the vectors, marlet's ranking without
// --score), with feedback `feedback` (none, "rm3", "bo1" or "default") and
// the parameters `parameters` by their names without the dashes, "_" for
// "-": k1, b, mu, c, fb_docs, fb_terms, fb_weight, fb_coverage, as marlet's
// options of those names take them, and weight_method (1, 2 or 3, marlet's
// weightMethod; 1 when not given). Throws FatalError with marlet's message
// for a refused value or combination ("Error: --score needs bm25, lm or
// dfr\n", "Error: --k1 needs a number of at least 0\n", "Error: --mu needs
// --score lm\n", "Error: weightMethod must be 1, 2 or 3\n"), "Error:
// --feedback needs rm3, bo1 or default\n" for another feedback word, and
// "Error: unknown ranking parameter '<name>'\n" for a name not listed; k
// below 1 or above 1000000 is "Error: --rank needs a positive integer\n".
RankingRequest makeRankingRequest(int64_t k, const std::string& score,
                                  const std::optional<std::string>& feedback,
                                  const std::map<std::string, std::string>& parameters);

}  // namespace toolchain

#endif  // PYTHON_RANKING_REQUEST_H_
