/*
 * Stores rows back to back, with kMatrixRows + 1 running offsets marking where each begins and
 * ends. One constructor copies a matrix row by row; the other turns term-ordered postings into
 * rows by sizing every row first and then filling the slots. A FatalError met while filling is
 * kept instead of thrown, and row() throws it only for rows left short.
 */
#include "retrieval/document_rows.h"

#include <vector>

namespace toolchain {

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

DocumentRows::DocumentRows(const PostingsFile& postings) {
  const int32_t rows = DocTermMatrix::kMatrixRows;
  offsets_.reserve(static_cast<size_t>(rows) + 1);
  offsets_.push_back(0);
  // Row sizes of 2, 0 and 3 give offsets 0, 2, 2, 5; an empty row has two equal offsets.
  for (int32_t r = 0; r < rows; ++r) offsets_.push_back(offsets_.back() + postings.rowEntries(r));
  // Sized in full here because the filling below writes by index, jumping between rows.
  entries_.resize(offsets_.back());
  // Terms come in ascending order, so each row's entries do too.
  std::vector<size_t> next(offsets_.begin(), offsets_.end() - 1);
  int32_t rowsOf[postings_layout::kBlockPostings];
  int32_t counts[postings_layout::kBlockPostings];
  float weights[postings_layout::kBlockPostings];
  const size_t terms = static_cast<size_t>(postings.summary().termCount);
  for (size_t t = 0; t < terms; ++t) {
    // A term whose postings fail a check adds what its blocks gave before
    // the failure; the rows it did not reach come out short.
    try {
      const PostingsFile::Term term = postings.termAt(t);
      for (uint32_t b = 0; b < term.blockCount; ++b) {
        const postings_layout::Block block = postings.block(term, b);
        postings.decodeBlock(term, block, rowsOf, counts, weights);
        for (uint32_t i = 0; i < block.postings; ++i) {
          const size_t row = static_cast<size_t>(rowsOf[i]);
          // A negative row becomes a huge size_t and fails the first test. The second stops a full
          // row from spilling into the next row's slots.
          if (row >= next.size() || next[row] >= offsets_[row + 1]) continue;
          // With offsets 0, 2, 2, 5, row 2's first posting lands in slot 2 and its next one in
          // slot 3.
          entries_[next[row]++] = Entry{term.entry.termId, counts[i]};
        }
      }
    } catch (const FatalError& error) {
      // Later failures are dropped, but the loop still goes on to the remaining terms.
      if (!damage_.has_value()) damage_.emplace(error);
    }
  }
  // An empty incomplete_ tells row() that no row needs refusing.
  if (!damage_.has_value()) return;
  incomplete_.assign(static_cast<size_t>(rows), 0);
  for (size_t r = 0; r < next.size(); ++r) incomplete_[r] = next[r] < offsets_[r + 1] ? 1 : 0;
}

std::span<const DocumentRows::Entry> DocumentRows::row(int32_t row) const {
  if (row < 0 || row >= DocTermMatrix::kMatrixRows) return {};
  if (!incomplete_.empty() && incomplete_[static_cast<size_t>(row)] != 0) throw *damage_;
  const size_t begin = offsets_[static_cast<size_t>(row)];
  const size_t end = offsets_[static_cast<size_t>(row) + 1];
  return std::span<const Entry>(entries_.data() + begin, end - begin);
}

size_t DocumentRows::memoryBytes() const {
  return offsets_.capacity() * sizeof(size_t) + entries_.capacity() * sizeof(Entry);
}

}  // namespace toolchain
