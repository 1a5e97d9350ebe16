/*
 * Gathers per-term integer sums over document rows and carries them between memory, sums files and
 * a vocabulary. Both ways of adding rows run through one template that takes the addition as a
 * parameter, so plain and atomic callers count by the same rule. The arrays get their sizes in the
 * constructor and keep them, which the concurrent additions and the index checks rely on. Adding a
 * file or another object accumulates onto what is already there, so partial sums can be combined
 * before they are applied.
 */
#include "index-passes/model_sums.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <utility>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/record_file.h"
#include "index-passes/model_pass.h"

namespace toolchain {

// Members are initialised in declaration order, so the sizes read here come from members already
// built; the parameter `selected` has been moved from by then. A negative termCount gives no
// terms.
ModelSums::ModelSums(int32_t termCount, std::vector<int32_t> selected)
    : selected_(std::move(selected)),
      context_lengths_(static_cast<size_t>(std::max(termCount, 0)), 0),
      cooccurrence_(selected_.size(), std::vector<int32_t>(context_lengths_.size(), 0)) {}

template <typename Add>
void ModelSums::addRow(const SparseVector& row, std::vector<size_t>& present, Add add) {
  const size_t terms = context_lengths_.size();
  int64_t length = 0;
  present.clear();
  // Two visits are needed: the full length and the selected terms present must be known before any
  // term is credited. With selected {9, 8}, a row of counts 0:2, 8:1, 9:4 has length 7, so terms
  // 0, 8 and 9 each gain 7 and one in both columns.
  row.visitEntries([&](const VectorEntry& entry) {
    length += entry.count;
    for (size_t k = 0; k < selected_.size(); ++k) {
      if (entry.termId == selected_[k]) present.push_back(k);
    }
  });
  row.visitEntries([&](const VectorEntry& entry) {
    // An entry outside the range gets no sums of its own, but its count is already in the length
    // credited to the others.
    if (entry.termId < 0 || static_cast<size_t>(entry.termId) >= terms) return;
    const size_t t = static_cast<size_t>(entry.termId);
    add(context_lengths_[t], length);
    for (size_t k : present) add(cooccurrence_[k][t], 1);
  });
}

void ModelSums::addRow(const SparseVector& row) {
  addRow(row, present_, [](auto& sum, auto amount) { sum += amount; });
}

void ModelSums::addRows(const DocTermMatrix& matrix) {
  for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    const SparseVector& row = matrix.row(r);
    if (!row.empty()) addRow(row);
  }
}

void ModelSums::addRowsConcurrently(const DocTermMatrix& matrix) {
  // A local list, because threads sharing present_ would overwrite each other's.
  std::vector<size_t> present;
  auto add = [](auto& sum, auto amount) {
    using Sum = std::remove_reference_t<decltype(sum)>;
    // Relaxed order is enough: only the totals matter, and no thread reads a sum to decide
    // anything.
    std::atomic_ref<Sum>(sum).fetch_add(static_cast<Sum>(amount), std::memory_order_relaxed);
  };
  for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    const SparseVector& row = matrix.row(r);
    if (!row.empty()) addRow(row, present, add);
  }
}

void ModelSums::add(const ModelSums& other) {
  for (size_t t = 0; t < context_lengths_.size() && t < other.context_lengths_.size(); ++t) {
    context_lengths_[t] += other.context_lengths_[t];
  }
  for (size_t k = 0; k < cooccurrence_.size() && k < other.cooccurrence_.size(); ++k) {
    for (size_t t = 0; t < cooccurrence_[k].size() && t < other.cooccurrence_[k].size(); ++t) {
      cooccurrence_[k][t] += other.cooccurrence_[k][t];
    }
  }
}

void ModelSums::write(const std::string& path) const {
  std::string text;
  std::vector<int64_t> numbers;
  for (size_t t = 0; t < context_lengths_.size(); ++t) {
    // A zero length alone does not prove the term unused, as counts can sum to zero, so the
    // columns are checked too.
    if (context_lengths_[t] == 0) {
      bool counted = false;
      for (const std::vector<int32_t>& column : cooccurrence_) counted = counted || column[t] != 0;
      if (!counted) continue;
    }
    numbers.assign({static_cast<int64_t>(t), context_lengths_[t]});
    for (const std::vector<int32_t>& column : cooccurrence_) numbers.push_back(column[t]);
    appendRecord(text, numbers, "");
  }
  writeFileOrFail(path, text);
}

void ModelSums::addFile(const std::string& path) {
  RecordReader reader(path);
  if (!reader.isOpen()) failWith({.kind = ErrorKind::kInputFileFailed, .path = path});
  std::vector<int64_t> numbers;
  std::string_view text;
  bool inRange = true;
  while (inRange && reader.next(2 + cooccurrence_.size(), numbers, text)) {
    inRange = numbers[0] >= 0 && static_cast<size_t>(numbers[0]) < context_lengths_.size();
    if (!inRange) break;
    const size_t t = static_cast<size_t>(numbers[0]);
    context_lengths_[t] += numbers[1];
    for (size_t k = 0; k < cooccurrence_.size(); ++k) {
      cooccurrence_[k][t] += static_cast<int32_t>(numbers[2 + k]);
    }
  }
  // Checked after the loop, since a malformed record and the normal end both stop the reading.
  if (reader.malformed() || !inRange) {
    failWith({.kind = ErrorKind::kBadModelSumsFile, .path = path});
  }
}

void ModelSums::applyTo(TermTrie& vocabulary) const {
  setContextLengths(vocabulary, context_lengths_);
  setTermWeights(vocabulary, selected_, cooccurrence_);
}

}  // namespace toolchain
