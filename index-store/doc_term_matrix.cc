#include "index-store/doc_term_matrix.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "base/parallel_for.h"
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
    writer.flushIfFull();
  }
  if (!writer.finish()) failOnStdout("Error creating file: " + path + "\n", -1);
}

namespace {

// Bytes of model lines parsed together.
constexpr size_t kBlockBytes = size_t{8} << 20;

// One line of a block, parsed on its own.
struct ParsedLine {
  int32_t row = -1;           // -1: adds nothing
  std::string_view entries;   // the line after its label
  SparseVector vector;        // the entries applied to an empty row
};

}  // namespace

int32_t DocTermMatrix::readMatrix(const std::string& path, int jobs) {
  File file = File::openForReading(path);
  if (!file.isOpen()) {
    failOnStdout("Error openingfile: " + path + "\n", -1, failureDetail("cannot open", path, errno));
  }
  LineReader reader(file.get());
  int32_t lines = 0;
  std::string block;
  std::vector<size_t> ends;  // end of each line of the block in `block`
  std::vector<ParsedLine> parsed;
  // Parses the lines of the block, `jobs` pieces at a time, then puts them
  // in place in line order. A row already holding entries (a row number met
  // on an earlier line) takes the line's entries as the one-by-one reading
  // does.
  auto flush = [&] {
    parsed.clear();
    parsed.resize(ends.size());
    const size_t pieces = static_cast<size_t>(jobs > 1 ? jobs : 1) * 4;
    parallelFor(jobs, pieces, [&](size_t piece) {
      const size_t first = ends.size() * piece / pieces;
      const size_t last = ends.size() * (piece + 1) / pieces;
      for (size_t i = first; i < last; ++i) {
        const size_t begin = i == 0 ? 0 : ends[i - 1];
        const std::string_view line(block.data() + begin, ends[i] - begin);
        BlankSplitter splitter(line);
        std::string_view label;
        if (!splitter.next(label)) continue;
        const int32_t r = parseLeadingInt(label);
        if (!inRange(r)) continue;
        parsed[i].row = r;
        parsed[i].entries = splitter.remainder();
        parsed[i].vector.addEntryTokens(parsed[i].entries, true);
      }
    });
    for (ParsedLine& line : parsed) {
      if (line.row < 0) continue;
      SparseVector& row = rows_[static_cast<size_t>(line.row)];
      if (row.empty()) {
        row = std::move(line.vector);
      } else {
        row.addEntryTokens(line.entries, true);
      }
    }
    parsed.clear();
    block.clear();
    ends.clear();
  };
  std::string_view line;
  while (reader.next(line)) {
    ++lines;
    block.append(dropCarriageReturn(line));
    ends.push_back(block.size());
    if (block.size() >= kBlockBytes) flush();
  }
  flush();
  return lines;
}
