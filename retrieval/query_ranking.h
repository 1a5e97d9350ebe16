// rankQueryDocuments is the ranking step of one query, as marlet --rank and
// search both run it: a first ranking by the dot product of the vectors or by
// BM25 and, with feedback, the expansion of the query from that ranking's
// best documents and a second ranking by BM25 over the expanded query. It
// says which digits the scores are written with and the run tag that names
// the method, so both programs print the same figures.
#ifndef RETRIEVAL_QUERY_RANKING_H_
#define RETRIEVAL_QUERY_RANKING_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "retrieval/document_ranker.h"
#include "retrieval/feedback_settings.h"
#include "retrieval/query_vector.h"
#include "retrieval/relevance_feedback.h"

struct QueryRanking {
  std::vector<DocumentRanker::RankedDocument> documents;  // best first, at most depth
  int scoreDigits = 0;   // significant digits of the scores in run lines
  std::string_view tag;  // the run tag: "marlet", or the feedback method's
};

// Ranks the documents of `ranker` for `query`: the at most `depth` best by
// BM25 when `bm25`, else by the dot product; with `feedback` (not null,
// built with `settings`) the first ranking keeps settings.documents rows and
// the expanded query is ranked again by BM25, to `depth` rows.
QueryRanking rankQueryDocuments(DocumentRanker& ranker, const QueryVector& query, bool bm25,
                                int32_t depth, const RelevanceFeedback* feedback,
                                const FeedbackSettings& settings);

// The same with the accumulators of `scratch`: rankings with different
// scratch objects may run at the same time.
QueryRanking rankQueryDocuments(const DocumentRanker& ranker, DocumentRanker::Scratch& scratch,
                                const QueryVector& query, bool bm25, int32_t depth,
                                const RelevanceFeedback* feedback, const FeedbackSettings& settings);

#endif  // RETRIEVAL_QUERY_RANKING_H_
