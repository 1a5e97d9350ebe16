#include "index-builder/model_pass.h"

#include <algorithm>
#include <limits>

#include "base/fatal_error.h"
#include "base/line_reader.h"
#include "base/number_parse.h"
#include "index-store/blank_splitter.h"
#include "index-store/sparse_vector.h"
#include "index-store/vector_line_input.h"

namespace {

void openOrFail(VectorLineInput& input, const std::string& path) {
  if (!input.open(path)) failOnStderr("Error opening file\n", 1);
}

// One model row's terms and counts.
struct RowTerm {
  int32_t termId;
  int32_t count;
};

// Reads the next model row of `input` into `terms`, as
// SparseVector::readVectorLine reads it (the label skipped, groups of five
// tokens, an incomplete last group and termId -1 ignored, numbers by the
// leading-digits rule), taking only the termIds and counts. A row whose
// termIds do not strictly ascend goes through readVectorLine's own entry
// parsing, which keeps one entry per termId. Returns false at the end.
bool readRowTerms(VectorLineInput& input, const std::string& path, std::vector<RowTerm>& terms) {
  LineReader* reader = input.reader();
  if (reader == nullptr) failOnStdout("Error openingfile: " + path + "\n", -1);
  terms.clear();
  std::string_view line;
  if (!reader->next(line)) return false;
  BlankSplitter splitter(dropCarriageReturn(line));
  std::string_view label;
  if (!splitter.next(label)) return true;
  const std::string_view entries = splitter.remainder();
  std::string_view group[5];
  bool ascending = true;
  for (;;) {
    bool complete = true;
    for (std::string_view& token : group) {
      if (!splitter.next(token)) {
        complete = false;
        break;
      }
    }
    if (!complete) break;
    int32_t termId = parseLeadingInt(group[0]);
    if (termId == -1) continue;
    if (!terms.empty() && termId <= terms.back().termId) ascending = false;
    terms.push_back({termId, parseLeadingInt(group[1])});
  }
  if (!ascending) {
    SparseVector row;
    row.addEntryTokens(entries, false);
    terms.clear();
    row.visitEntries([&](const VectorEntry& entry) {
      terms.push_back({entry.termId, entry.count});
    });
  }
  return true;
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
  VectorLineInput input;
  openOrFail(input, modelPath);
  std::vector<RowTerm> row;
  while (readRowTerms(input, modelPath, row)) {
    int64_t documentLength = 0;
    for (const RowTerm& term : row) documentLength += term.count;
    for (const RowTerm& term : row) {
      if (term.termId >= 0 && term.termId < termCount) sums[term.termId] += documentLength;
    }
  }
  input.close();
  setContextLengths(vocabulary, sums);
}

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

std::vector<int32_t> computeTermWeights(TermTrie& vocabulary, const std::string& modelPath) {
  VectorLineInput input;
  openOrFail(input, modelPath);
  const int32_t termCount = vocabulary.termCount();
  const std::vector<int32_t> selected = selectTerms(vocabulary);
  const size_t terms = static_cast<size_t>(std::max(termCount, 0));
  // cooccurrence[k][t]: rows holding both term t and selected term k.
  std::vector<std::vector<int32_t>> cooccurrence(selected.size(), std::vector<int32_t>(terms, 0));

  std::vector<RowTerm> row;
  std::vector<size_t> present;
  while (readRowTerms(input, modelPath, row)) {
    present.clear();
    for (size_t k = 0; k < selected.size(); ++k) {
      auto found = std::lower_bound(
          row.begin(), row.end(), selected[k],
          [](const RowTerm& term, int32_t termId) { return term.termId < termId; });
      if (found != row.end() && found->termId == selected[k]) present.push_back(k);
    }
    if (present.empty()) continue;
    for (const RowTerm& term : row) {
      if (term.termId < 0 || term.termId >= termCount) continue;
      for (size_t k : present) cooccurrence[k][term.termId] += 1;
    }
  }
  input.close();
  setTermWeights(vocabulary, selected, cooccurrence);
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
