#include "index-model/doc_term_matrix.h"

#include <algorithm>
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
#include "concurrency/line_blocks.h"
#include "index-model/vector_entry_format.h"
#include "index-text/blank_splitter.h"
#include "index-text/chunk_writer.h"

namespace toolchain {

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

namespace {

// The matrix file `path` that cannot be created or written.
[[noreturn]] void failNotCreated(const std::string& path, const AtomicFile& file) {
  failWith({.kind = ErrorKind::kOutputFileNotCreated,
            .path = path,
            .errorNumber = file.errorCode(),
            .detail = file.errorDetail()});
}

// The weight the entry text written from `at` of `out` gives back: its third
// token, parsed as SparseVector::addEntryTokens parses it.
float writtenWeight(std::string_view out, size_t at) {
  BlankSplitter splitter(out.substr(at));
  std::string_view token;
  for (int i = 0; i < 3; ++i) splitter.next(token);
  return parseLeadingFloat(token);
}

// Writes every non-empty row of `rows` to `path` (see writeMatrix); with
// `readBack`, each entry then holds the weight its text gives. Returns the
// number of lines written.
template <bool readBack, typename Rows>
int32_t writeRows(Rows& rows, const std::string& path, int jobs, WrittenBytes* written) {
  AtomicFile file = AtomicFile::create(path);
  if (!file.isOpen()) failNotCreated(path, file);
  ChunkWriter writer(file, written);
  // Rows are formatted kRowsPerPiece at a time, each piece's rows on one
  // thread.
  constexpr int kRowsPerPiece = 64;
  const int rowCount = static_cast<int>(rows.size());
  const size_t pieces = (rowCount + kRowsPerPiece - 1) / kRowsPerPiece;
  writer.appendPieces(jobs, pieces, [&](size_t piece, std::string& out) {
    const int first = static_cast<int>(piece) * kRowsPerPiece;
    const int last = std::min(rowCount, first + kRowsPerPiece);
    for (int r = first; r < last; ++r) {
      auto& row = rows[static_cast<size_t>(r)];
      if (row.empty()) continue;
      appendInteger(out, r);
      out.push_back(' ');
      if constexpr (readBack) {
        row.updateEntries([&](VectorEntry& entry) {
          const size_t at = out.size();
          appendVectorEntry(out, entry, " ");
          entry.weight = writtenWeight(out, at);
        });
      } else {
        row.visitEntries([&](const VectorEntry& entry) { appendVectorEntry(out, entry, " "); });
      }
      out.push_back('\n');
    }
  });
  if (!writer.finish()) failNotCreated(path, file);
  int32_t lines = 0;
  for (const auto& row : rows) lines += row.empty() ? 0 : 1;
  return lines;
}

}  // namespace

void DocTermMatrix::writeMatrix(const std::string& path, int jobs) const {
  writeRows<false>(rows_, path, jobs, nullptr);
}

int32_t DocTermMatrix::writeMatrixAsRead(const std::string& path, int jobs, WrittenBytes* written) {
  return writeRows<true>(rows_, path, jobs, written);
}

namespace {

// One model line, parsed on its own.
struct ParsedLine {
  int32_t row = -1;          // -1: adds nothing
  std::string_view entries;  // the line after its label
  SparseVector vector;       // the entries applied to an empty row
};

}  // namespace

int32_t DocTermMatrix::readMatrix(const std::string& path, int jobs) {
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) {
    failWith({.kind = ErrorKind::kModelFileUnopened,
              .path = path,
              .errorNumber = errno,
              .detail = failureDetail("cannot open", path, errno)});
  }
  LineReader reader(file.get());
  auto parse = [](std::string_view line, ParsedLine& parsed) {
    BlankSplitter splitter(line);
    std::string_view label;
    if (!splitter.next(label)) return;
    const int32_t r = parseLeadingInt(label);
    if (!inRange(r)) return;
    parsed.row = r;
    parsed.entries = splitter.remainder();
    parsed.vector.addEntryTokens(parsed.entries, true);
  };
  // A row already holding entries (its number met on an earlier line) takes
  // the line's entries as reading line by line does.
  auto apply = [&](ParsedLine& line) {
    if (line.row < 0) return;
    SparseVector& row = rows_[static_cast<size_t>(line.row)];
    if (row.empty()) {
      row = std::move(line.vector);
    } else {
      row.addEntryTokens(line.entries, true);
    }
  };
  return static_cast<int32_t>(readParsedLineBlocks<ParsedLine>(reader, jobs, parse, apply));
}

}  // namespace toolchain
