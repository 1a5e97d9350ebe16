// rankQueryDocuments is the ranking step of one query, as marlet --rank and
// search both run it: a first ranking by the dot product of the vectors, by
// BM25, by query likelihood or by InL2 and, with feedback, the expansion of
// the query from that ranking's best documents and a second ranking over the
// expanded query, by the first ranking's model (by BM25 after the dot
// product); a query that the feedback's selective decision
// (RelevanceFeedback::expands) leaves as it is gets the first ranking again,
// to the full depth, by that score. Query likelihood and InL2 take the query's distinct terms in
// ascending term order, each weighted by its count. It
// says which digits the scores are written with and the run tag that names
// the method, so both programs print the same figures.
#ifndef RETRIEVAL_QUERY_RANKING_H_
#define RETRIEVAL_QUERY_RANKING_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "ranking/document_ranker.h"
#include "ranking/scoring_model.h"
#include "retrieval/feedback_settings.h"
#include "retrieval/query_vector.h"
#include "retrieval/relevance_feedback.h"

namespace toolchain {

struct QueryRanking {
  std::vector<DocumentRanker::RankedDocument> documents;  // best first, at most depth
  int scoreDigits = 0;   // significant digits of the scores in run lines
  std::string_view tag;  // the run tag: "marlet", or the feedback method's
};

// Ranks the documents of `ranker` for `query`: the at most `depth` best by
// `kind`; with `feedback` (not null, built with `settings`) the first
// ranking keeps settings.documents rows and the expanded query is ranked
// again, to `depth` rows.
QueryRanking rankQueryDocuments(DocumentRanker& ranker, const QueryVector& query,
                                ScoringModel::Kind kind, int32_t depth,
                                const RelevanceFeedback* feedback,
                                const FeedbackSettings& settings);

// The same with the accumulators of `scratch`: rankings with different
// scratch objects may run at the same time.
QueryRanking rankQueryDocuments(const DocumentRanker& ranker, DocumentRanker::Scratch& scratch,
                                const QueryVector& query, ScoringModel::Kind kind, int32_t depth,
                                const RelevanceFeedback* feedback,
                                const FeedbackSettings& settings);

// The distinct terms of `singleTerms` in ascending term order, each
// weighted by its number of occurrences.
std::vector<DocumentRanker::WeightedTerm> countedTerms(
    const std::vector<const TermRecord*>& singleTerms);

}  // namespace toolchain

#endif  // RETRIEVAL_QUERY_RANKING_H_
