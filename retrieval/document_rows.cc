#include "retrieval/document_rows.h"

DocumentRows::DocumentRows(const DocTermMatrix& model) {
  size_t total = 0;
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) total += model.row(r).size();
  entries_.reserve(total);
  offsets_.reserve(static_cast<size_t>(DocTermMatrix::kMatrixRows) + 1);
  offsets_.push_back(0);
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    model.row(r).visitEntries([&](const VectorEntry& entry) {
      entries_.push_back(Entry{entry.termId, entry.count});
    });
    offsets_.push_back(entries_.size());
  }
}

std::span<const DocumentRows::Entry> DocumentRows::row(int32_t row) const {
  if (row < 0 || row >= DocTermMatrix::kMatrixRows) return {};
  const size_t begin = offsets_[static_cast<size_t>(row)];
  const size_t end = offsets_[static_cast<size_t>(row) + 1];
  return std::span<const Entry>(entries_.data() + begin, end - begin);
}

size_t DocumentRows::memoryBytes() const {
  return offsets_.capacity() * sizeof(size_t) + entries_.capacity() * sizeof(Entry);
}
