// DocumentRows keeps the term counts of every row of a model, packed into
// one array (term number and count per entry, rows one after another), for
// the passes that need whole documents after the postings are built: query
// expansion reads the rows of the best documents of a first ranking. Weights,
// second weights and phrase flags are not kept.
#ifndef RETRIEVAL_DOCUMENT_ROWS_H_
#define RETRIEVAL_DOCUMENT_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "index-store/doc_term_matrix.h"
#include "index-store/postings_file.h"

namespace toolchain {

class DocumentRows {
 public:
  struct Entry {
    int32_t termId;
    int32_t count;
  };

  // Copies the term numbers and counts of every row of `model`.
  explicit DocumentRows(const DocTermMatrix& model);
  // The same rows gathered from the postings of `postings`.
  explicit DocumentRows(const PostingsFile& postings);
  DocumentRows(const DocumentRows&) = delete;
  DocumentRows& operator=(const DocumentRows&) = delete;

  // The entries of row `row` in ascending term order; empty for a row
  // outside 0 .. DocTermMatrix::kMatrixRows - 1.
  std::span<const Entry> row(int32_t row) const;

  // The bytes the rows take (the arrays' capacities).
  size_t memoryBytes() const;

 private:
  std::vector<size_t> offsets_;  // row r is entries_[offsets_[r] .. offsets_[r + 1])
  std::vector<Entry> entries_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_DOCUMENT_ROWS_H_
