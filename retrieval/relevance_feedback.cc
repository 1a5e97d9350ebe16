/*
 * Turns a query and the top of its first ranking into a wider, weighted query. expandQuery takes
 * the leading documents, has relevanceModel or boseEinstein value their terms, keeps the best and
 * mixes them with the query's own term distribution. expands is a separate question for the
 * caller, answered through queryCoverage; expandQuery does not ask it. Rankings must arrive best
 * first, because the feedback documents are cut from the front.
 */
#include "retrieval/relevance_feedback.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <span>
#include <unordered_map>
#include <utility>

namespace toolchain {

RelevanceFeedback::RelevanceFeedback(const DocumentRows& rows, const DocumentRanker& ranker,
                                     VocabularyView vocabulary, FeedbackSettings settings)
    : rows_(rows), ranker_(ranker), vocabulary_(std::move(vocabulary)), settings_(settings) {}

namespace {

// The values of `values` in ascending term order.
template <typename Value>
std::vector<std::pair<int32_t, Value>> inTermOrder(
    const std::unordered_map<int32_t, Value>& values) {
  // Hash map order is unspecified, so sorting by the unique term ids makes sums and results
  // repeatable.
  std::vector<std::pair<int32_t, Value>> ordered(values.begin(), values.end());
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return ordered;
}

}  // namespace

std::vector<RelevanceFeedback::TermValue> RelevanceFeedback::relevanceModel(
    const std::vector<DocumentRanker::RankedDocument>& documents, bool logScores) const {
  // A log-likelihood counts as the likelihood itself, scaled by that of the
  // best document (the first) so that none underflows.
  auto likelihood = [&](const DocumentRanker::RankedDocument& document) {
    // Log scores -10 and -12 become 1 and about 0.135, hence shares of about 0.88 and 0.12.
    return logScores ? std::exp(document.score - documents.front().score) : document.score;
  };
  double scoreSum = 0.0;
  for (const DocumentRanker::RankedDocument& document : documents) scoreSum += likelihood(document);
  std::unordered_map<int32_t, double> model;
  for (const DocumentRanker::RankedDocument& document : documents) {
    const double length = static_cast<double>(ranker_.documentLength(document.row));
    // A document of length 0 is skipped but still counts in scoreSum, so the model may sum to less
    // than 1; expandQuery divides by the sum of the kept values anyway.
    if (length <= 0.0 || scoreSum <= 0.0) continue;
    const double share = likelihood(document) / scoreSum;
    for (const DocumentRows::Entry& entry : rows_.row(document.row)) {
      model[entry.termId] += share * (static_cast<double>(entry.count) / length);
    }
  }
  std::vector<TermValue> values;
  for (const auto& [termId, value] : inTermOrder(model)) values.push_back(TermValue{termId, value});
  return values;
}

std::vector<RelevanceFeedback::TermValue> RelevanceFeedback::boseEinstein(
    const std::vector<DocumentRanker::RankedDocument>& documents) const {
  std::unordered_map<int32_t, int64_t> counts;
  for (const DocumentRanker::RankedDocument& document : documents) {
    for (const DocumentRows::Entry& entry : rows_.row(document.row)) {
      // Counts are pooled over the feedback documents, regardless of their scores or lengths.
      counts[entry.termId] += entry.count;
    }
  }
  const double n = static_cast<double>(ranker_.documentCount());
  std::vector<TermValue> values;
  if (n <= 0.0) return values;
  for (const auto& [termId, count] : inTermOrder(counts)) {
    const TermRecord* record = vocabulary_.recordById(termId);
    if (record == nullptr) continue;
    const double tfx = static_cast<double>(count);
    // Raising the collection count to at least tfx keeps pn above 0 for a positive tfx, so the
    // division below holds.
    const double occurrences = std::max(static_cast<double>(record->occurrences), tfx);
    const double pn = occurrences / n;
    // With tfx 4, 10 occurrences and 10 documents, pn is 1 and the value is 4 * 1 + 1 = 5.
    values.push_back(TermValue{termId, tfx * std::log2((1.0 + pn) / pn) + std::log2(1.0 + pn)});
  }
  return values;
}

std::vector<DocumentRanker::WeightedTerm> RelevanceFeedback::expandQuery(
    const std::vector<const TermRecord*>& queryTerms,
    const std::vector<DocumentRanker::RankedDocument>& firstRanking, bool logScores) const {
  // The original query's distribution.
  std::unordered_map<int32_t, double> weights;
  std::unordered_map<int32_t, const TermRecord*> records;
  const double queryLength = static_cast<double>(queryTerms.size());
  for (const TermRecord* term : queryTerms) {
    weights[term->termId] += 1.0;
    records[term->termId] = term;
  }
  // A negative setting counts as 0; cast directly to size_t it would become a huge number.
  const size_t feedbackCount =
      std::min(firstRanking.size(), static_cast<size_t>(std::max(settings_.documents, 0)));
  const std::vector<DocumentRanker::RankedDocument> documents(
      firstRanking.begin(), firstRanking.begin() + static_cast<std::ptrdiff_t>(feedbackCount));
  std::vector<TermValue> candidates;
  if (!documents.empty()) {
    candidates = settings_.method == FeedbackSettings::Method::kBo1
                     ? boseEinstein(documents)
                     : relevanceModel(documents, logScores);
  }
  // Only terms the vocabulary knows can be ranked by.
  std::erase_if(candidates, [&](const TermValue& candidate) {
    // Dropping NaN keeps the sort order below valid, and dropping values of 0 or less keeps
    // valueSum positive whenever a candidate remains.
    return candidate.value <= 0.0 || !std::isfinite(candidate.value) ||
           vocabulary_.recordById(candidate.termId) == nullptr;
  });
  const size_t keep =
      std::min(candidates.size(), static_cast<size_t>(std::max(settings_.terms, 0)));
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep),
                    candidates.end(), [](const TermValue& a, const TermValue& b) {
                      // Equal values go to the lower term id, so the cut at `keep` is repeatable.
                      return a.value != b.value ? a.value > b.value : a.termId < b.termId;
                    });
  candidates.resize(keep);
  std::sort(candidates.begin(), candidates.end(),
            [](const TermValue& a, const TermValue& b) { return a.termId < b.termId; });
  double valueSum = 0.0;
  for (const TermValue& candidate : candidates) valueSum += candidate.value;

  // Without feedback terms the original query keeps its whole weight.
  const double originalShare = candidates.empty() ? 1.0 : settings_.originalWeight;
  // This must run before the candidates are added, since it scales every entry. With
  // originalWeight 0.6, query terms a and b get 0.3 each; candidates b (value 3) and c (value 1)
  // then add 0.3 and 0.1, giving a 0.3, b 0.6, c 0.1.
  for (auto& [termId, weight] : weights) weight = originalShare * weight / queryLength;
  for (const TermValue& candidate : candidates) {
    weights[candidate.termId] += (1.0 - originalShare) * candidate.value / valueSum;
    records.emplace(candidate.termId, vocabulary_.recordById(candidate.termId));
  }
  std::vector<DocumentRanker::WeightedTerm> expanded;
  for (const auto& [termId, weight] : inTermOrder(weights)) {
    // A share of 0 drops query terms that are not candidates; a share of 1 drops the added terms.
    if (weight > 0.0) expanded.push_back(DocumentRanker::WeightedTerm{records[termId], weight});
  }
  return expanded;
}

double RelevanceFeedback::queryCoverage(
    const std::vector<const TermRecord*>& queryTerms,
    const std::vector<DocumentRanker::RankedDocument>& firstRanking) const {
  // One entry per distinct term: a repeated query term counts once here, unlike in expandQuery.
  std::map<int32_t, double> idfs;
  const double n = static_cast<double>(ranker_.documentCount());
  for (const TermRecord* term : queryTerms) {
    const double df = std::clamp(static_cast<double>(term->documentFrequency), 0.0, n);
    // The clamp keeps df within n, so the idf stays above 0 even for a term in every document.
    idfs[term->termId] = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
  }
  double idfSum = 0.0;
  for (const auto& [termId, idf] : idfs) idfSum += idf;
  const size_t feedbackCount =
      std::min(firstRanking.size(), static_cast<size_t>(std::max(settings_.documents, 0)));
  if (feedbackCount == 0 || idfSum <= 0.0) return 0.0;
  double coverageSum = 0.0;
  for (size_t i = 0; i < feedbackCount; ++i) {
    const std::span<const DocumentRows::Entry> row = rows_.row(firstRanking[i].row);
    double held = 0.0;
    for (const auto& [termId, idf] : idfs) {
      // The binary search relies on each row being in ascending term order.
      const auto found = std::lower_bound(
          row.begin(), row.end(), termId,
          [](const DocumentRows::Entry& entry, int32_t id) { return entry.termId < id; });
      if (found != row.end() && found->termId == termId) held += idf;
    }
    // With idfs 3 and 1, a document holding only the first term adds 0.75 and one holding both
    // adds 1, a mean of 0.875.
    coverageSum += held / idfSum;
  }
  return coverageSum / static_cast<double>(feedbackCount);
}

bool RelevanceFeedback::expands(
    const std::vector<const TermRecord*>& queryTerms,
    const std::vector<DocumentRanker::RankedDocument>& firstRanking) const {
  // A minimum of 0 or less lets every query through without computing coverage; reaching the
  // minimum exactly is enough.
  return settings_.minCoverage <= 0.0 ||
         queryCoverage(queryTerms, firstRanking) >= settings_.minCoverage;
}

}  // namespace toolchain
