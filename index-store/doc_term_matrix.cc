/*
 * Keeps one sparse vector per row number and moves the whole matrix to and from a text file, with
 * a line for each non-empty row: the row number, then its entries. Calls that name a row outside
 * the matrix change nothing and answer false or -1, so callers need not check the number first.
 */
#include "index-store/doc_term_matrix.h"

#include <cerrno>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "index-store/blank_splitter.h"
#include "index-store/chunk_writer.h"
#include "index-store/vector_entry_format.h"

DocTermMatrix::DocTermMatrix() : rows_(kMatrixRows) {}

void DocTermMatrix::add(int r, int32_t termId, bool phrase) {
  if (inRange(r)) rows_[r].add(termId, phrase);
}

bool DocTermMatrix::find(int r, int32_t termId) { return inRange(r) && rows_[r].find(termId); }

bool DocTermMatrix::first(int r) { return inRange(r) && rows_[r].first(); }

bool DocTermMatrix::next(int r) { return inRange(r) && rows_[r].next(); }

int32_t DocTermMatrix::currentCount(int r) const {
  return inRange(r) ? rows_[r].currentCount() : -1;
}

float DocTermMatrix::currentWeight(int r) const {
  return inRange(r) ? rows_[r].currentWeight() : -1.0f;
}

bool DocTermMatrix::setWeight(int r, float weight) {
  return inRange(r) && rows_[r].setWeight(weight);
}

int32_t DocTermMatrix::maxCount(int r) { return inRange(r) ? rows_[r].maxCount() : -1; }

void DocTermMatrix::writeMatrix(const std::string& path) const {
  AtomicFile file = AtomicFile::create(path);
  if (!file.isOpen()) failOnStdout("Error creating file: " + path + "\n", -1);
  ChunkWriter writer(file);
  std::string& out = writer.text();
  for (int r = 0; r < kMatrixRows; ++r) {
    const SparseVector& row = rows_[r];
    if (row.empty()) continue;
    appendInteger(out, r);
    out.push_back(' ');
    row.visitEntries([&](const VectorEntry& entry) { appendVectorEntry(out, entry, " "); });
    out.push_back('\n');
    // The check comes after a whole row, so the pending text can pass the chunk size by up to one
    // row.
    writer.flushIfFull();
  }
  if (!writer.finish()) failOnStdout("Error creating file: " + path + "\n", -1);
}

// Returns the number of lines read, counting blank lines and lines whose row is out of range,
// though neither adds entries. Entries are added to what the rows hold already, so two lines with
// the same label both go into that row.
int32_t DocTermMatrix::readMatrix(const std::string& path) {
  File file = File::openForReading(path);
  if (!file.isOpen()) {
    failOnStdout("Error openingfile: " + path + "\n", -1, failureDetail("cannot open", path, errno));
  }
  LineReader reader(file.get());
  std::string_view line;
  int32_t lines = 0;
  while (reader.next(line)) {
    ++lines;
    BlankSplitter splitter(dropCarriageReturn(line));
    std::string_view label;
    if (!splitter.next(label)) continue;
    int32_t r = parseLeadingInt(label);
    if (!inRange(r)) continue;
    rows_[r].addEntryTokens(splitter.remainder(), true);
  }
  return lines;
}
