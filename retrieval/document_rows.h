// DocumentRows keeps the term counts of every row of a model, packed into
// one array (term number and count per entry, rows one after another), for
// the passes that need whole documents after the postings are built: query
// expansion reads the rows of the best documents of a first ranking. Weights,
// second weights and phrase flags are not kept.
//
// Gathered from a postings file, a term whose postings fail their check is
// passed by rather than ending the load: the rows that lost entries to it
// are refused when read (row() throws the check's FatalError), every other
// row is whole, so only the queries whose feedback reads such a row fail.
#ifndef RETRIEVAL_DOCUMENT_ROWS_H_
#define RETRIEVAL_DOCUMENT_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/fatal_error.h"
#include "index-binary/postings_file.h"
#include "index-model/doc_term_matrix.h"

namespace toolchain {

class DocumentRows {
 public:
  struct Entry {
    int32_t termId;
    int32_t count;
  };

  // Copies the term numbers and counts of every row of `model`.
  explicit DocumentRows(const DocTermMatrix& model);
  // The same rows gathered from the postings of `postings`; damaged
  // postings as above.
  explicit DocumentRows(const PostingsFile& postings);
  DocumentRows(const DocumentRows&) = delete;
  DocumentRows& operator=(const DocumentRows&) = delete;

  // The entries of row `row` in ascending term order; empty for a row
  // outside 0 .. DocTermMatrix::kMatrixRows - 1. A row that lost entries to
  // damaged postings throws the FatalError their check gave.
  std::span<const Entry> row(int32_t row) const;

  // The bytes the rows take (the arrays' capacities).
  size_t memoryBytes() const;

 private:
  std::vector<size_t> offsets_;  // row r is entries_[offsets_[r] .. offsets_[r + 1])
  std::vector<Entry> entries_;
  // Rows that lost entries to damaged postings (1), and the first refusal.
  std::vector<uint8_t> incomplete_;
  std::optional<FatalError> damage_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_DOCUMENT_ROWS_H_
