#include "retrieval/query_ranking.h"

#include "retrieval/trec_run_line.h"

QueryRanking rankQueryDocuments(const DocumentRanker& ranker, DocumentRanker::Scratch& scratch,
                                const QueryVector& query, bool bm25, int32_t depth,
                                const RelevanceFeedback* feedback, const FeedbackSettings& settings) {
  QueryRanking result;
  // With feedback the first ranking only has to find the feedback documents.
  const int32_t firstDepth = feedback != nullptr ? settings.documents : depth;
  result.documents = bm25 ? ranker.rankByBm25(query.singleTerms, firstDepth, scratch)
                          : ranker.rankByDotProduct(query.vector, firstDepth, scratch);
  result.tag = kRunTag;
  if (feedback != nullptr) {
    const std::vector<DocumentRanker::WeightedTerm> expanded =
        feedback->expandQuery(query.singleTerms, result.documents);
    result.documents = ranker.rankByWeightedBm25(expanded, depth, scratch);
    result.tag = settings.method == FeedbackSettings::Method::kBo1 ? kBo1RunTag : kRm3RunTag;
  }
  // A ranking after feedback is by BM25 whatever the first ranking was.
  result.scoreDigits = bm25 || feedback != nullptr ? kBm25ScoreDigits : kDotProductScoreDigits;
  return result;
}

QueryRanking rankQueryDocuments(DocumentRanker& ranker, const QueryVector& query, bool bm25,
                                int32_t depth, const RelevanceFeedback* feedback,
                                const FeedbackSettings& settings) {
  return rankQueryDocuments(ranker, ranker.scratch(), query, bm25, depth, feedback, settings);
}
