/*
 * Exercises DocTermMatrix from the outside: cursor operations on single rows, the exact text of
 * the model file, and reading that text back, malformed lines included. put() builds rows with
 * exact field values and totalEntries() counts over the whole matrix, so an entry that lands in a
 * wrong row shows up. The tests use files in a ScratchDir, and expectFatal checks the stream,
 * message and status of each fatal path.
 */
#include "index-model/doc_term_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"
#include "test-support/vector_dump.h"

namespace toolchain {

namespace {

// The matrix is about a megabyte of row headers: keep it off the stack.
std::unique_ptr<DocTermMatrix> newMatrix() { return std::make_unique<DocTermMatrix>(); }

// Walks all 30011 rows, because a check of the expected row alone would miss entries stored
// elsewhere.
size_t totalEntries(const DocTermMatrix& matrix) {
  size_t total = 0;
  for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r) total += matrix.row(r).size();
  return total;
}

// Adds an entry to row `r` and sets its fields through the cursor.
void put(DocTermMatrix& matrix, int r, int termId, int count, float weight, float auxWeight,
         bool phrase) {
  // The setters act on the row's current entry, so find() must succeed before them; add() alone is
  // not relied on to place the cursor. A failed ASSERT_TRUE leaves only this helper, not the
  // calling test.
  SparseVector& row = matrix.row(r);
  row.add(termId, phrase);
  ASSERT_TRUE(row.find(termId));
  row.setCount(count);
  row.setWeight(weight);
  row.setAuxWeight(auxWeight);
}

// Adding term 7 twice gives one entry with count 2, and term 2, added last, is dumped first
// because entries are held in ascending termId order.
TEST(DocTermMatrixTest, RowOperationsWorkOnTheirRow) {
  auto matrix = newMatrix();
  matrix->add(4, 7, false);
  matrix->add(4, 7, false);
  matrix->add(4, 2, true);
  EXPECT_EQ(dumpEntries(matrix->row(4)), "2x1p 7x2");
  EXPECT_TRUE(matrix->find(4, 7));
  EXPECT_EQ(matrix->currentCount(4), 2);
  EXPECT_TRUE(matrix->setWeight(4, 0.5f));
  EXPECT_EQ(matrix->currentWeight(4), 0.5f);
  EXPECT_EQ(matrix->maxCount(4), 2);
  // maxCount() uses up the row's cursor: afterwards there is no current entry, hence -1 until
  // first() sets it again.
  EXPECT_EQ(matrix->currentCount(4), -1);
  EXPECT_TRUE(matrix->first(4));
  EXPECT_TRUE(matrix->next(4));
  EXPECT_FALSE(matrix->next(4));
  EXPECT_FALSE(matrix->first(5));

  // Row numbers outside the table act as empty rows that take nothing.
  for (int r : {-1, DocTermMatrix::kMatrixRows}) {
    matrix->add(r, 1, false);
    EXPECT_FALSE(matrix->find(r, 1));
    EXPECT_FALSE(matrix->first(r));
    EXPECT_FALSE(matrix->next(r));
    EXPECT_EQ(matrix->currentCount(r), -1);
    EXPECT_EQ(matrix->currentWeight(r), -1.0f);
    EXPECT_FALSE(matrix->setWeight(r, 1.0f));
    EXPECT_EQ(matrix->maxCount(r), -1);
  }
  // Still the two entries of row 4, so the adds to rows -1 and 30011 reached no row at all.
  EXPECT_EQ(totalEntries(*matrix), 2u);
}

TEST(DocTermMatrixTest, WriteMatrixWritesNonEmptyRowsInOrder) {
  ScratchDir dir;
  const std::string path = dir.file("tempmodel.txt");
  auto matrix = newMatrix();
  matrix->writeMatrix(path);
  EXPECT_EQ(readFile(path), "");
  EXPECT_EQ(newMatrix()->readMatrix(path), 0);

  // Rows and terms are put in out of order (17 before 5, term 12 before 3) to show that the file
  // has both ascending. The NaN weight of row 30010 is expected as 0 in the text.
  put(*matrix, 17, 12, 1, 0.25f, 1.0f, true);
  put(*matrix, 17, 3, 2, 0.5f, 1.0f, false);
  put(*matrix, 5, 0, 1, 1.0f, 1.0f, false);
  put(*matrix, 30010, 4, 3, std::nanf(""), 1e-7f, false);
  matrix->writeMatrix(path);
  EXPECT_EQ(readFile(path),
            "5 0 1 1 1  0  \n"
            "17 3 2 0.5 1  0  12 1 0.25 1  1  \n"
            "30010 4 3 0 1e-07  0  \n");

  // The path is an existing directory, which a file cannot replace.
  expectFatal([&] { matrix->writeMatrix(dir.path()); }, ConsoleStream::kStdout,
              "Error creating file: " + dir.path() + "\n", -1);
}

TEST(DocTermMatrixTest, WriteThenReadGivesBackEveryRow) {
  auto matrix = newMatrix();
  const int kRows[] = {0, 2, 777, 30010};
  for (int r : kRows) {
    for (int i = 0; i < 700; ++i) {
      // 701 is prime, so the 700 values of i give 700 different termIds (0, 389, 77, ...) and no
      // add merges into an earlier entry.
      int termId = (i * 389) % 701;  // not ascending: rows grow in the middle
      put(*matrix, r, termId, i + 1, 1.0f / static_cast<float>(i + 7), 0.1f * (i % 11), i % 3 == 0);
    }
  }
  ScratchDir dir;
  const std::string path = dir.file("model");
  matrix->writeMatrix(path);

  auto loaded = newMatrix();
  EXPECT_EQ(loaded->readMatrix(path), 4);
  EXPECT_EQ(totalEntries(*loaded), 4u * 700);
  for (int r : kRows) {
    std::vector<VectorEntry> original, copy;
    matrix->row(r).visitEntries([&](const VectorEntry& e) { original.push_back(e); });
    loaded->row(r).visitEntries([&](const VectorEntry& e) { copy.push_back(e); });
    ASSERT_EQ(copy.size(), original.size());
    for (size_t i = 0; i < copy.size(); ++i) {
      EXPECT_EQ(copy[i].termId, original[i].termId);
      EXPECT_EQ(copy[i].count, original[i].count);
      // Reals are compared as formatted text because the file keeps six significant digits: 1/7 is
      // written as 0.142857, which need not parse to the same float.
      EXPECT_EQ(formatGeneral(copy[i].weight), formatGeneral(original[i].weight));
      EXPECT_EQ(formatGeneral(copy[i].auxWeight), formatGeneral(original[i].auxWeight));
      EXPECT_EQ(copy[i].phrase, original[i].phrase);
    }
  }
}

// One model line and what reading it must leave behind; `total` catches entries that went to a row
// other than `row`.
struct LineCase {
  const char* line;
  int row;              // row to inspect
  const char* entries;  // its dumpEntries
  size_t total;         // entries in the whole matrix
};

// After the row number, each entry takes five tokens. In "2 5 1 0.5 1 0 7 1" the trailing "7 1" is
// too short for an entry and is dropped, leaving term 5 alone.
const LineCase kLines[] = {
    {"3", 3, "", 0},                                   // row number only
    {"", 0, "", 0},                                    // empty line
    {"30011 1 1 1 1 0", 0, "", 0},                     // row out of range
    {"-1 1 1 1 1 0", 0, "", 0},                        // row out of range
    {"2 5 1 0.5 1 0 7 1", 2, "5x1", 1},                // incomplete group
    {"2 -1 4 4 4 1 5 1 0.5 1 0", 2, "5x1", 1},         // termId -1
    {"2 9 2 0.5 1 1 4 3 0.25 1 0", 2, "4x3 9x2p", 2},  // descending termIds
    {"2 4 1 1 1 1 4 6 1 1 0", 2, "4x6", 1},            // repeated termId, last wins
    {"2 4 99999999999 1 1 0 4 6 1 1 0", 2, "4x6", 1},  // repeated after a saturated count
    {"2 5 1 0.5 1 7\r", 2, "5x1p", 1},                 // carriage return, phrase 7
    {"  2   5  1  0.5  1  0  ", 2, "5x1", 1},          // vector line writer's blanks
    {"row 5 x 0.5 1 0", 0, "5x0", 1},                  // fields without digits read 0
};

TEST(DocTermMatrixTest, ReadMatrixCopesWithMalformedLines) {
  ScratchDir dir;
  const std::string path = dir.file("model");
  for (const LineCase& c : kLines) {
    writeFile(path, std::string(c.line) + "\n");
    // A new matrix per case, since readMatrix adds to rows that already hold entries instead of
    // clearing them.
    auto matrix = newMatrix();
    // The result counts lines, not rows filled, so it is 1 even for the empty and out-of-range
    // lines.
    EXPECT_EQ(matrix->readMatrix(path), 1) << c.line;
    EXPECT_EQ(dumpEntries(matrix->row(c.row)), c.entries) << c.line;
    EXPECT_EQ(totalEntries(*matrix), c.total) << c.line;
  }
}

TEST(DocTermMatrixTest, ReadMatrixFailsOnAFileItCannotOpen) {
  ScratchDir dir;
  auto matrix = newMatrix();
  // A directory must be refused just as a missing file is.
  for (const std::string& path : {dir.file("missing"), dir.path()}) {
    expectFatal([&] { matrix->readMatrix(path); }, ConsoleStream::kStdout,
                "Error openingfile: " + path + "\n", -1);
  }
}

}  // namespace

}  // namespace toolchain
