// DocTermMatrix holds one term vector per document: row r is the
// SparseVector of the document whose number (its slot in the DocumentIndex)
// is r. The index builder fills and weights the rows and writes them as a
// model file; the query builder reads a model file back and uses the number
// of its lines.
//
// Model file: one line per non-empty row, in ascending row order: the row
// number, then per entry termId, count, weight, auxWeight and phrase (0 or 1)
// separated as "r t c w a  p  " (one blank after each of the first four items
// of an entry, two after the weight pair and after the flag). Reals use the
// 6-significant-digit general format. Readers split at runs of blanks.
#ifndef INDEX_MODEL_DOC_TERM_MATRIX_H_
#define INDEX_MODEL_DOC_TERM_MATRIX_H_

#include <cstdint>
#include <string>
#include <vector>

#include "index-model/document_index.h"
#include "index-model/sparse_vector.h"
#include "index-text/written_bytes.h"

namespace toolchain {

class DocTermMatrix {
 public:
  // One row per document slot.
  static constexpr int kMatrixRows = DocumentIndex::kDocumentSlots;

  // kMatrixRows empty rows.
  DocTermMatrix();
  DocTermMatrix(const DocTermMatrix&) = delete;
  DocTermMatrix& operator=(const DocTermMatrix&) = delete;

  // Row `r`. Requires 0 <= r < kMatrixRows (std::out_of_range otherwise).
  SparseVector& row(int r) { return rows_.at(static_cast<size_t>(r)); }
  const SparseVector& row(int r) const { return rows_.at(static_cast<size_t>(r)); }

  // The SparseVector operation of the same name on row `r`. A row number
  // outside 0..30010 acts as an empty row that takes no entries: add does
  // nothing, find/first/next give false, the accessors -1 (-1.0), setWeight
  // false, maxCount -1.
  void add(int r, int32_t termId, bool phrase);
  bool find(int r, int32_t termId);
  bool first(int r);
  bool next(int r);
  int32_t currentCount(int r) const;
  float currentWeight(int r) const;
  bool setWeight(int r, float weight);
  int32_t maxCount(int r);

  // Writes every non-empty row as one model row to `path`, replacing the
  // file. A file that cannot be opened or written fails with
  // "Error creating file: <path>\n" on standard output, status -1.
  // The rows are formatted on `jobs` threads and written in row order.
  void writeMatrix(const std::string& path, int jobs = 1) const;

  // Writes the rows as writeMatrix does, then holds in each entry the
  // weight that reading the file back gives (its written digits parsed as
  // readMatrix parses them), so that what is made from the rows from then
  // on is what the file gives. Returns the number of lines written. With
  // `written`, the file's bytes are measured as they are written.
  int32_t writeMatrixAsRead(const std::string& path, int jobs = 1, WrittenBytes* written = nullptr);

  // Reads the model file at `path` into the rows and returns the number of
  // lines read, whatever they hold. Each line's first token is its row
  // number; a line whose row number is not in 0..30010 counts but adds
  // nothing. The entries go to the row as SparseVector::addEntryTokens takes
  // them, phrase flags included; a carriage return before the newline is
  // dropped. A file that cannot be opened fails with
  // "Error openingfile: <path>\n" on standard output, status -1.
  //
  // The file is read a block of lines at a time; the lines of a block are
  // parsed on `jobs` threads, each into a row of its own, and then put in
  // place in line order, so the rows are the same for every `jobs`.
  int32_t readMatrix(const std::string& path, int jobs = 1);

 private:
  static bool inRange(int r) { return r >= 0 && r < kMatrixRows; }

  std::vector<SparseVector> rows_;
};

}  // namespace toolchain

#endif  // INDEX_MODEL_DOC_TERM_MATRIX_H_
