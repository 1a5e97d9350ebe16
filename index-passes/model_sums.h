// ModelSums holds the integer sums from which the model pass weighs the
// terms (model_pass.h), formed from document rows in memory: per term the
// summed length of the rows that hold it (its context length) and, per
// selected term, the number of rows that hold both. It is the one way to
// the weights: the single build sums all its rows, the shard build each
// shard's rows. The sums of the shards of a collection added together are
// exactly the sums over all its rows, whatever the order, so the weights
// equal those of one build over every row.
//
// Sums file: one record (base/record_file.h) per term that some row holds,
// in term-number order: the term number, the context length sum and one
// co-occurrence count per selected term, with an empty text.
#ifndef INDEX_BUILDER_MODEL_SUMS_H_
#define INDEX_BUILDER_MODEL_SUMS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "index-model/doc_term_matrix.h"
#include "index-model/sparse_vector.h"
#include "index-model/term_trie.h"

namespace toolchain {

class ModelSums {
 public:
  // Zero sums for terms 0 .. termCount - 1 and the selected terms
  // `selected` (selectTerms, highest first).
  ModelSums(int32_t termCount, std::vector<int32_t> selected);

  // Adds one row, as the model pass counts a model row: the row's length is
  // the sum of its counts; entries whose term number lies outside
  // 0 .. termCount - 1 are left out.
  void addRow(const SparseVector& row);
  // Adds every non-empty row of `matrix`.
  void addRows(const DocTermMatrix& matrix);
  // The same, safe to call on several threads at once for the same sums
  // (each addition is an atomic integer addition, so the sums come out the
  // same whatever the interleaving); nothing else may use the sums
  // meanwhile.
  void addRowsConcurrently(const DocTermMatrix& matrix);

  // Adds `other`, which must have the same terms and selected terms.
  void add(const ModelSums& other);

  // Writes the sums file. Failures as for every tarnix output: "Error
  // opening file: <path>\n" on standard output, status -1.
  void write(const std::string& path) const;
  // Adds the sums of the sums file at `path`. A file that cannot be read
  // fails with "Error opening file\n" on standard error, status 1; one of
  // another form with "Error: bad model sums file '<path>'\n", standard
  // error, status 1.
  void addFile(const std::string& path);

  // Sets the context length and the weight of every term of the numbered
  // `vocabulary` (setContextLengths, setTermWeights).
  void applyTo(TermTrie& vocabulary) const;

  const std::vector<int32_t>& selected() const { return selected_; }

 private:
  std::vector<int32_t> selected_;
  std::vector<int64_t> context_lengths_;
  std::vector<std::vector<int32_t>> cooccurrence_;  // [selected k][term]
  std::vector<size_t> present_;                     // scratch of addRow
  template <typename Add>
  void addRow(const SparseVector& row, std::vector<size_t>& present, Add add);
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_MODEL_SUMS_H_
