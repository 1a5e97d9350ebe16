#include "index-builder/model_pass.h"

#include <algorithm>
#include <limits>

#include "base/fatal_error.h"
#include "index-store/sparse_vector.h"
#include "index-store/vector_line_streams.h"

namespace {

constexpr int kContextLengthStream = 1;
constexpr int kTermWeightStream = 2;

void openOrFail(int selector, const std::string& path) {
  if (!openModelInput(selector, path)) failOnStderr("Error opening file\n", 1);
}

int32_t saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t contextLengthOf(const TermTrie& vocabulary, int32_t termId) {
  const TermRecord* record = vocabulary.recordById(termId);
  return record == nullptr ? 0 : record->contextLength;
}

}  // namespace

void computeContextLengths(TermTrie& vocabulary, const std::string& modelPath) {
  const int32_t termCount = vocabulary.termCount();
  std::vector<int64_t> sums(static_cast<size_t>(std::max(termCount, 0)), 0);
  openOrFail(kContextLengthStream, modelPath);
  SparseVector row;
  while (row.readVectorLine(kContextLengthStream, modelPath)) {
    int64_t documentLength = 0;
    row.visitEntries([&](const VectorEntry& entry) { documentLength += entry.count; });
    row.visitEntries([&](const VectorEntry& entry) {
      if (entry.termId >= 0 && entry.termId < termCount) sums[entry.termId] += documentLength;
    });
  }
  closeModelInput(kContextLengthStream);
  for (int32_t termId = 0; termId < termCount; ++termId) {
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

std::vector<int32_t> computeTermWeights(TermTrie& vocabulary, const std::string& modelPath) {
  openOrFail(kTermWeightStream, modelPath);
  const int32_t termCount = vocabulary.termCount();
  const std::vector<int32_t> selected = selectTerms(vocabulary);
  const size_t terms = static_cast<size_t>(std::max(termCount, 0));
  // cooccurrence[k][t]: rows holding both term t and selected term k.
  std::vector<std::vector<int32_t>> cooccurrence(selected.size(), std::vector<int32_t>(terms, 0));

  SparseVector row;
  std::vector<size_t> present;
  while (row.readVectorLine(kTermWeightStream, modelPath)) {
    present.clear();
    for (size_t k = 0; k < selected.size(); ++k) {
      if (row.find(selected[k])) present.push_back(k);
    }
    if (present.empty()) continue;
    row.visitEntries([&](const VectorEntry& entry) {
      if (entry.termId < 0 || entry.termId >= termCount) return;
      for (size_t k : present) cooccurrence[k][entry.termId] += 1;
    });
  }
  closeModelInput(kTermWeightStream);

  std::vector<float> share(selected.size());
  for (size_t k = 0; k < selected.size(); ++k) {
    share[k] = static_cast<float>(static_cast<double>(contextLengthOf(vocabulary, selected[k])) /
                                  static_cast<double>(termCount));
  }
  for (int32_t termId = 0; termId < termCount; ++termId) {
    const float contextLength = static_cast<float>(contextLengthOf(vocabulary, termId));
    float sum = 0.0f;
    float max = 0.0f;
    for (size_t k = 0; k < selected.size(); ++k) {
      int32_t together = cooccurrence[k][termId];
      if (together == 0) continue;
      const float expected = contextLength * share[k];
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
  return selected;
}
