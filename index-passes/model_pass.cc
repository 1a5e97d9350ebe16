#include "index-passes/model_pass.h"

#include <algorithm>
#include <limits>

namespace toolchain {

namespace {

int32_t saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t contextLengthOf(const TermTrie& vocabulary, int32_t termId) {
  const TermRecord* record = vocabulary.recordById(termId);
  return record == nullptr ? 0 : record->contextLength;
}

}  // namespace

void setContextLengths(TermTrie& vocabulary, const std::vector<int64_t>& sums) {
  const int32_t termCount = vocabulary.termCount();
  for (int32_t termId = 0; termId < termCount && static_cast<size_t>(termId) < sums.size();
       ++termId) {
    vocabulary.setContextLength(termId, saturate(sums[termId]));
  }
}

std::vector<int32_t> selectTerms(const TermTrie& vocabulary) {
  const int32_t termCount = vocabulary.termCount();
  const int32_t threshold = static_cast<int32_t>(termCount * kSelectionFraction);
  // The candidates come in ascending order; the selection is the last ones,
  // reversed.
  std::vector<int32_t> selected;
  for (int32_t termId = termCount - 1;
       termId >= 0 && selected.size() < static_cast<size_t>(kMaxSelectedTerms); --termId) {
    const TermRecord* record = vocabulary.recordById(termId);
    if (record != nullptr && record->occurrences > threshold) selected.push_back(termId);
  }
  return selected;
}

void setTermWeights(TermTrie& vocabulary, const std::vector<int32_t>& selected,
                    const std::vector<std::vector<int32_t>>& cooccurrence) {
  const int32_t termCount = vocabulary.termCount();
  std::vector<float> share(selected.size());
  for (size_t k = 0; k < selected.size(); ++k) {
    share[k] = static_cast<float>(static_cast<double>(contextLengthOf(vocabulary, selected[k])) /
                                  static_cast<double>(termCount));
  }
  for (int32_t termId = 0; termId < termCount; ++termId) {
    const double contextLength = static_cast<double>(contextLengthOf(vocabulary, termId));
    float sum = 0.0f;
    float max = 0.0f;
    for (size_t k = 0; k < selected.size(); ++k) {
      int32_t together = cooccurrence[k][termId];
      if (together == 0) continue;
      // The product is formed in double precision and stored as a float.
      const float expected = static_cast<float>(contextLength * static_cast<double>(share[k]));
      // Rows that share a term have a positive length, so expected is
      // positive for every model file tarnix writes; a hand-made file with
      // zero counts forms no value instead of dividing by zero.
      if (!(expected > 0.0f)) continue;
      const double deviation = static_cast<double>(together) - static_cast<double>(expected);
      const float chi = static_cast<float>(deviation * deviation / static_cast<double>(expected));
      if (chi > max) max = chi;
      sum = sum + chi;
    }
    vocabulary.setTermWeight(termId, sum - max);
  }
}

}  // namespace toolchain
