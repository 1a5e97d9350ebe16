// Fuzzes the two model file readers with files of any bytes: readMatrix (the
// query builder's loader) and readVectorLine (the index builder's model
// pass, through its two input streams). Neither may fail on a readable file.
// readMatrix counts every line; every row and every vector line read keeps
// strictly ascending term numbers without -1; the two streams read the same
// vectors; and a matrix written and read back writes the same model file,
// whose text holds only numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/sparse_vector.h"
#include "index-model/vector_entry.h"
#include "index-text/vector_line_input.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

void checkOrdered(const SparseVector& vector) {
  bool any = false;
  int32_t previous = 0;
  size_t entries = 0;
  vector.visitEntries([&](const VectorEntry& entry) {
    fuzzCheck(entry.termId != -1, "no entry has term number -1");
    fuzzCheck(!any || entry.termId > previous, "term numbers strictly ascend");
    any = true;
    previous = entry.termId;
    ++entries;
  });
  fuzzCheck(entries == vector.size(), "size() counts the entries");
}

bool sameEntries(const SparseVector& a, const SparseVector& b) {
  std::string left;
  std::string right;
  auto describe = [](std::string& out) {
    return [&out](const VectorEntry& entry) {
      out += std::to_string(entry.termId) + ' ' + std::to_string(entry.count) + ' ' +
             std::to_string(entry.weight) + ' ' + std::to_string(entry.auxWeight) + ' ' +
             (entry.phrase ? '1' : '0') + '\n';
    };
  };
  a.visitEntries(describe(left));
  b.visitEntries(describe(right));
  return left == right;
}

size_t countLines(std::string_view bytes) {
  size_t lines = 0;
  for (char c : bytes) lines += c == '\n' ? 1 : 0;
  if (!bytes.empty() && bytes.back() != '\n') ++lines;
  return lines;
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("model");
  static const std::string firstCopy = input.sibling("model.1");
  static const std::string secondCopy = input.sibling("model.2");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& path = input.write(bytes);

  // The matrices are kept from input to input and emptied first: a fresh
  // table of 30011 rows each time would make allocation most of the work.
  static DocTermMatrix matrix;
  static DocTermMatrix reread;
  for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
    matrix.row(r).clear();
    reread.row(r).clear();
  }
  int32_t lines = 0;
  try {
    lines = matrix.readMatrix(path);
  } catch (const FatalError&) {
    fuzzCheck(false, "readMatrix failed on a readable file");
  }
  fuzzCheck(static_cast<size_t>(lines) == countLines(bytes), "readMatrix counts every line");
  for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r) checkOrdered(matrix.row(r));

  matrix.writeMatrix(firstCopy);
  std::string first = readFile(firstCopy);
  for (char c : first) {
    bool allowed = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' ||
                   c == ' ' || c == '\n';
    fuzzCheck(allowed, "a written model file holds only numbers");
  }
  reread.readMatrix(firstCopy);
  reread.writeMatrix(secondCopy);
  fuzzCheck(readFile(secondCopy) == first, "a written model file reads back unchanged");

  VectorLineInput inputOne;
  VectorLineInput inputTwo;
  fuzzCheck(inputOne.open(path) && inputTwo.open(path), "both model streams open");
  size_t vectorLines = 0;
  SparseVector one;
  SparseVector two;
  for (;;) {
    bool gotOne = one.readVectorLine(inputOne, path);
    bool gotTwo = two.readVectorLine(inputTwo, path);
    fuzzCheck(gotOne == gotTwo, "both model streams end together");
    if (!gotOne) break;
    ++vectorLines;
    checkOrdered(one);
    fuzzCheck(sameEntries(one, two), "both model streams read the same vectors");
  }
  fuzzCheck(one.empty(), "the vector is empty at the end of the input");
  fuzzCheck(vectorLines == countLines(bytes), "readVectorLine yields every line");
  return 0;
}
