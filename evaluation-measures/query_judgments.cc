/*
 * Keeps the first grade given to each document in a hash map and counts grades above 0 as they
 * arrive, so relevantCount() and the reserve in idealGains() need no scan.
 */
#include "evaluation-measures/query_judgments.h"

#include <algorithm>

namespace toolchain {

bool QueryJudgments::add(std::string_view docno, int relevance) {
  const bool inserted = relevance_.try_emplace(std::string(docno), relevance).second;
  // Counting only on insertion keeps relevant_count_ equal to the number of stored grades above 0;
  // a repeated docno changes neither.
  if (inserted && relevance > 0) ++relevant_count_;
  return inserted;
}

int QueryJudgments::countAtLeast(int level) const {
  int count = 0;
  for (const auto& entry : relevance_) count += entry.second >= level ? 1 : 0;
  return count;
}

std::optional<int> QueryJudgments::relevance(std::string_view docno) const {
  auto entry = relevance_.find(docno);
  if (entry == relevance_.end()) return std::nullopt;
  return entry->second;
}

std::vector<int> QueryJudgments::idealGains() const {
  std::vector<int> gains;
  gains.reserve(static_cast<size_t>(relevant_count_));
  for (const auto& [docno, relevance] : relevance_) {
    if (relevance > 0) gains.push_back(relevance);
  }
  std::sort(gains.begin(), gains.end(), std::greater<>());
  return gains;
}

}  // namespace toolchain
