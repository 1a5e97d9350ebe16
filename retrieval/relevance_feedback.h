// RelevanceFeedback expands a query from the best documents of a first
// ranking (pseudo-relevance feedback), for a second BM25 ranking over the
// expanded, weighted query.
//
// The original query is the distribution of its processed single-term
// tokens that are vocabulary terms: q(t) = occurrences of t / all such
// occurrences. The feedback documents are the first `documents` rows of the
// first ranking. From them one of two term distributions is formed:
// - RM3: each document's term distribution weighted by its share of the
//   feedback documents' summed scores, P(t) = sum over d of (score(d) /
//   sum of scores) * count(t, d) / dl(d), dl the sum of the row's counts;
//   when the scores are log-likelihoods (query likelihood), the share is
//   that of exp(score(d) - best score) in the sum of those;
// - Bo1: the Bose-Einstein weight of each term's count over the feedback
//   documents, tfx * log2((1 + Pn) / Pn) + log2(1 + Pn), with tfx the
//   summed count and Pn = F / N, F the term's occurrences in the collection
//   (its vocabulary count, at least tfx) and N the model's line count.
// The `terms` best terms (higher value first, equal values by lower term
// number) are kept, their values divided by their sum, and the expanded
// query weighs every term by originalWeight * q(t) + (1 - originalWeight) *
// P(t). Terms of a row that the vocabulary does not know are passed over.
// All arithmetic in double precision, summed in rank order and term order, so
// the result depends on nothing but the inputs.
#ifndef RETRIEVAL_RELEVANCE_FEEDBACK_H_
#define RETRIEVAL_RELEVANCE_FEEDBACK_H_

#include <vector>

#include "index-binary/vocabulary_view.h"
#include "index-model/term_record.h"
#include "ranking/document_ranker.h"
#include "retrieval/document_rows.h"
#include "retrieval/feedback_settings.h"

namespace toolchain {

class RelevanceFeedback {
 public:
  // `rows`, `ranker` (document lengths, N) and `vocabulary` must outlive
  // the object; `settings.method` is not kNone.
  RelevanceFeedback(const DocumentRows& rows, const DocumentRanker& ranker,
                    VocabularyView vocabulary, FeedbackSettings settings);

  // The expanded query of the query whose processed vocabulary tokens are
  // `queryTerms` (in token order, each occurrence counting), from the first
  // ranking `firstRanking` (best first, positive scores); terms in ascending
  // term order. Without feedback documents it is the original query alone.
  // `logScores`: the first ranking's scores are log-likelihoods.
  std::vector<DocumentRanker::WeightedTerm> expandQuery(
      const std::vector<const TermRecord*>& queryTerms,
      const std::vector<DocumentRanker::RankedDocument>& firstRanking,
      bool logScores = false) const;

  // How much of the query the feedback documents (the first `documents` of
  // `firstRanking`) hold: for each document the idf-weighted share of the
  // query's distinct terms it holds, sum of idf(t) over the terms it holds
  // / sum of idf(t) over all of them, idf(t) = ln(1 + (N - df + 0.5) / (df
  // + 0.5)) (df held to 0 .. N), and the mean of that over the documents;
  // 0 without feedback documents or query terms. Summed in rank order and
  // ascending term order.
  double queryCoverage(const std::vector<const TermRecord*>& queryTerms,
                       const std::vector<DocumentRanker::RankedDocument>& firstRanking) const;

  // The selective decision: the query is expanded only when its coverage
  // reaches settings.minCoverage (always when that is 0).
  bool expands(const std::vector<const TermRecord*>& queryTerms,
               const std::vector<DocumentRanker::RankedDocument>& firstRanking) const;

 private:
  struct TermValue {
    int32_t termId;
    double value;
  };

  // The feedback documents' term values before selection, in ascending term
  // order.
  std::vector<TermValue> relevanceModel(
      const std::vector<DocumentRanker::RankedDocument>& documents, bool logScores) const;
  std::vector<TermValue> boseEinstein(
      const std::vector<DocumentRanker::RankedDocument>& documents) const;

  const DocumentRows& rows_;
  const DocumentRanker& ranker_;
  VocabularyView vocabulary_;
  FeedbackSettings settings_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_RELEVANCE_FEEDBACK_H_
