/*
 * Copies every row length out of the postings and fills just one of two vectors; of() tells which
 * by whether wide_ is empty.
 */
#include "ranking/row_length_table.h"

#include <limits>
#include <utility>

#include "index-model/doc_term_matrix.h"

namespace toolchain {

RowLengthTable::RowLengthTable(const PostingsFile& postings) {
  std::vector<int64_t> lengths(DocTermMatrix::kMatrixRows, 0);
  bool narrow = true;
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    const int64_t length = postings.rowLength(r);
    lengths[static_cast<size_t>(r)] = length;
    // One negative length, or one above 4294967295, makes the whole table wide.
    narrow = narrow && length >= 0 && length <= std::numeric_limits<uint32_t>::max();
  }
  if (narrow) {
    narrow_.assign(lengths.begin(), lengths.end());
  } else {
    wide_ = std::move(lengths);
  }
}

}  // namespace toolchain
