// SearchOptions are the choices of one search, the same on the command line
// and on the page: how many documents, which score, which query weighting
// (as marlet's weightMethod) and which pseudo-relevance feedback; and, from
// the command line only, the parameters of the scores and of feedback, as
// marlet takes them.
#ifndef SEARCH_SEARCH_OPTIONS_H_
#define SEARCH_SEARCH_OPTIONS_H_

#include <cstdint>

#include "ranking/bm25_parameters.h"
#include "ranking/scoring_model.h"
#include "retrieval/feedback_settings.h"

namespace toolchain {

struct SearchOptions {
  int32_t k = 10;             // at most this many hits
  int32_t offset = 0;         // after skipping this many of the best
  bool bm25 = false;          // BM25 instead of the dot product of the vectors
  ScoringModel scoring;       // the score (its kind kBm25 when bm25) and mu, c
  int32_t weightMethod = 1;   // 1, 2 or 3
  FeedbackSettings feedback;  // method kNone: rank once
  Bm25Parameters bm25Parameters;
  // The total of a response counts every matching document; without it the
  // total is the number of documents ranked (at most offset + k), which is
  // the count whenever fewer match.
  bool countMatches = true;
};

}  // namespace toolchain

#endif  // SEARCH_SEARCH_OPTIONS_H_
