// RowLengthTable holds the length (sum of counts) of every row of a document
// index, read once per posting by every ranking: four bytes a row when every
// length fits (the smaller table keeps more of them in cache), eight else.
#ifndef RETRIEVAL_ROW_LENGTH_TABLE_H_
#define RETRIEVAL_ROW_LENGTH_TABLE_H_

#include <cstdint>
#include <vector>

#include "index-binary/postings_file.h"

namespace toolchain {

class RowLengthTable {
 public:
  RowLengthTable() = default;
  // The lengths of rows 0 .. DocTermMatrix::kMatrixRows - 1 of `postings`.
  explicit RowLengthTable(const PostingsFile& postings);

  // The length of `row` (0 .. DocTermMatrix::kMatrixRows - 1).
  int64_t of(int32_t row) const {
    const size_t r = static_cast<size_t>(row);
    return wide_.empty() ? static_cast<int64_t>(narrow_[r]) : wide_[r];
  }

 private:
  std::vector<uint32_t> narrow_;
  std::vector<int64_t> wide_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_ROW_LENGTH_TABLE_H_
