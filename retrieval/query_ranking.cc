/*
 * Turns one query into a ranked document list, a run tag and a score precision. The kind picks the
 * ranker call; with feedback, that first list serves only as input to the expansion decision, and
 * a second call replaces it. The overload without a scratch argument passes on the ranker's own,
 * so its calls share those accumulators.
 */
#include "retrieval/query_ranking.h"

#include <map>

#include "retrieval/trec_run_line.h"

namespace toolchain {

std::vector<DocumentRanker::WeightedTerm> countedTerms(
    const std::vector<const TermRecord*>& singleTerms) {
  std::map<int32_t, DocumentRanker::WeightedTerm> byId;
  for (const TermRecord* term : singleTerms) {
    // try_emplace starts a new termId at weight 0 and leaves an existing entry alone, so the
    // addition counts both cases: ids 7, 3, 7 give 3 with weight 1, then 7 with weight 2.
    byId.try_emplace(term->termId, DocumentRanker::WeightedTerm{term, 0.0}).first->second.weight +=
        1.0;
  }
  std::vector<DocumentRanker::WeightedTerm> terms;
  terms.reserve(byId.size());
  for (const auto& [termId, term] : byId) terms.push_back(term);
  return terms;
}

QueryRanking rankQueryDocuments(const DocumentRanker& ranker, DocumentRanker::Scratch& scratch,
                                const QueryVector& query, ScoringModel::Kind kind, int32_t depth,
                                const RelevanceFeedback* feedback,
                                const FeedbackSettings& settings) {
  QueryRanking result;
  // With feedback the first ranking only has to find the feedback documents.
  const int32_t firstDepth = feedback != nullptr ? settings.documents : depth;
  switch (kind) {
    case ScoringModel::Kind::kDotProduct:
      result.documents = ranker.rankByDotProduct(query.vector, firstDepth, scratch);
      break;
    case ScoringModel::Kind::kBm25:
      result.documents = ranker.rankByBm25(query.singleTerms, firstDepth, scratch);
      break;
    case ScoringModel::Kind::kDirichlet:
    case ScoringModel::Kind::kDfr:
      result.documents =
          ranker.rankByModel(kind, countedTerms(query.singleTerms), firstDepth, scratch);
      break;
  }
  result.tag = kRunTag;
  // A ranking after feedback is by BM25 when the first was by the dot product.
  const ScoringModel::Kind second =
      kind == ScoringModel::Kind::kDotProduct ? ScoringModel::Kind::kBm25 : kind;
  // With settings.documents 3 and depth 1000, at most 3 rows are held here, so both branches must
  // rank again.
  if (feedback != nullptr) {
    if (feedback->expands(query.singleTerms, result.documents)) {
      // Reads the first ranking, so result.documents may be replaced only after this call.
      const std::vector<DocumentRanker::WeightedTerm> expanded = feedback->expandQuery(
          query.singleTerms, result.documents, kind == ScoringModel::Kind::kDirichlet);
      result.documents = ranker.rankByModel(second, expanded, depth, scratch);
    } else {
      // Not expanded: the first ranking to the full depth, by BM25 after the
      // dot product, as the scores of the run are.
      result.documents =
          second == ScoringModel::Kind::kBm25
              ? ranker.rankByBm25(query.singleTerms, depth, scratch)
              : ranker.rankByModel(second, countedTerms(query.singleTerms), depth, scratch);
    }
    // Set for unexpanded queries too, so the tag does not depend on what expands decided.
    result.tag = settings.method == FeedbackSettings::Method::kBo1 ? kBo1RunTag : kRm3RunTag;
  }
  // Feedback after the dot product ends in BM25 scores, so the dot product's digits apply only
  // without feedback.
  result.scoreDigits = kind != ScoringModel::Kind::kDotProduct || feedback != nullptr
                           ? kBm25ScoreDigits
                           : kDotProductScoreDigits;
  return result;
}

QueryRanking rankQueryDocuments(DocumentRanker& ranker, const QueryVector& query,
                                ScoringModel::Kind kind, int32_t depth,
                                const RelevanceFeedback* feedback,
                                const FeedbackSettings& settings) {
  return rankQueryDocuments(ranker, ranker.scratch(), query, kind, depth, feedback, settings);
}

}  // namespace toolchain
