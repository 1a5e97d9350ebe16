#include "index-model/vocabulary_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "concurrency/line_blocks.h"
#include "index-text/chunk_writer.h"
#include "index-text/weight_format.h"

namespace toolchain {

namespace {

bool isFieldSeparator(char c) { return c == ' ' || c == '\t'; }

// Splits `line` at runs of blanks and tabs into at most `fields.size()`
// fields; returns how many it found (further fields are not looked at).
template <size_t N>
size_t splitFields(std::string_view line, std::array<std::string_view, N>& fields) {
  size_t count = 0;
  size_t i = 0;
  while (count < N) {
    while (i < line.size() && isFieldSeparator(line[i])) ++i;
    if (i == line.size()) break;
    size_t start = i;
    while (i < line.size() && !isFieldSeparator(line[i])) ++i;
    fields[count++] = line.substr(start, i - start);
  }
  return count;
}

// Appends `text` with the bytes the vocabulary file form cannot hold replaced
// by bytes of the same key.
void appendVocabularyText(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == ' ') {
      out.push_back('/');
    } else if (c == '\t' || c == '\n' || c == '\r') {
      out.push_back('#');
    } else {
      out.push_back(c);
    }
  }
}

// `text` in the file form (see appendVocabularyText).
std::string vocabularyTextOf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendVocabularyText(out, text);
  return out;
}

// The record of `key` in `vocabulary` (created when new) takes the numbers
// of one vocabulary line, as reading that line does: a later line for the
// same key wins. Returns that record.
TermRecord& applyLine(TermTrie& vocabulary, std::string_view key, const TermRecord& numbers) {
  TermRecord& record = vocabulary.recordFor(key);
  record.termId = numbers.termId;
  record.occurrences = numbers.occurrences;
  record.postingOffset = numbers.postingOffset;
  record.documentFrequency = numbers.documentFrequency;
  record.uncounted = numbers.uncounted;
  record.selected = numbers.selected;
  record.contextLength = numbers.contextLength;
  record.weight = numbers.weight;
  return record;
}

// The term weight line of `record`.
void appendTermWeightLine(std::string& out, const TermRecord& record) {
  out += record.text;
  out.push_back(' ');
  appendWeight(out, record.weight);
  out.push_back('\n');
}

// The vocabulary line of `record`; none for the empty text.
void appendVocabularyLine(std::string& out, const TermRecord& record) {
  if (record.text.empty()) return;
  appendVocabularyText(out, record.text);
  for (int64_t number :
       {int64_t{record.termId}, int64_t{record.occurrences}, int64_t{record.postingOffset},
        int64_t{record.documentFrequency}, int64_t{record.uncounted}, int64_t{record.selected},
        int64_t{record.contextLength}}) {
    out.push_back(' ');
    appendInteger(out, number);
  }
  out.push_back(' ');
  appendWeight(out, record.weight);
  out.push_back('\n');
}

// Writes one line per term of the numbered `vocabulary`, in termId order.
template <typename AppendLine>
void writeNumbered(const TermTrie& vocabulary, const std::string& path, int jobs,
                   AppendLine appendLine, WrittenBytes* written = nullptr) {
  if (!vocabulary.numbered()) throw std::logic_error("vocabulary written before numberTerms");
  AtomicFile file = AtomicFile::create(path);
  if (!file.isOpen()) failOutputFile(path, file);
  ChunkWriter writer(file, written);
  // Terms are formatted kTermsPerPiece at a time.
  constexpr size_t kTermsPerPiece = 4096;
  const size_t terms = static_cast<size_t>(vocabulary.termCount());
  const size_t pieces = (terms + kTermsPerPiece - 1) / kTermsPerPiece;
  writer.appendPieces(jobs, pieces, [&](size_t piece, std::string& out) {
    const size_t first = piece * kTermsPerPiece;
    const size_t last = std::min(terms, first + kTermsPerPiece);
    for (size_t termId = first; termId < last; ++termId) {
      appendLine(out, *vocabulary.recordById(static_cast<int32_t>(termId)));
    }
  });
  if (!writer.finish()) failOutputFile(path, file);
}

// One vocabulary line, parsed on its own.
struct VocabularyLine {
  size_t fieldCount = 0;  // fields found, at most nine
  std::string_view key;
  TermRecord numbers;  // the eight numbers (text left empty)
};

}  // namespace

void VocabularyFile::writeTermWeights(const TermTrie& vocabulary, const std::string& path,
                                      int jobs) {
  writeNumbered(vocabulary, path, jobs, appendTermWeightLine);
}

void VocabularyFile::write(const TermTrie& vocabulary, const std::string& path, int jobs,
                           WrittenBytes* written) {
  writeNumbered(vocabulary, path, jobs, appendVocabularyLine, written);
}

void VocabularyFile::appendFileForm(std::string& out, std::string_view text) {
  appendVocabularyText(out, text);
}

TermTrie VocabularyFile::asRead(const TermTrie& vocabulary) {
  if (!vocabulary.numbered()) throw std::logic_error("vocabulary written before numberTerms");
  // The lines in the order write() gives them, each taking effect as read()
  // applies it.
  TermTrie read;
  const int32_t terms = vocabulary.termCount();
  for (int32_t termId = 0; termId < terms; ++termId) {
    const TermRecord& record = *vocabulary.recordById(termId);
    if (record.text.empty()) continue;
    applyLine(read, vocabularyTextOf(record.text), record).weight = weightAsRead(record.weight);
  }
  read.indexGivenNumbers();
  return read;
}

int64_t VocabularyFile::read(const std::string& path, TermTrie& vocabulary, int jobs) {
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) {
    failWith({.kind = ErrorKind::kVocabularyFileUnopened,
              .path = path,
              .errorNumber = errno,
              .detail = failureDetail("cannot open", path, errno)});
  }
  LineReader reader(file.get());
  int64_t skipped = 0;
  auto parse = [](std::string_view line, VocabularyLine& out) {
    std::array<std::string_view, 9> fields;
    out.fieldCount = splitFields(line, fields);
    if (out.fieldCount < fields.size()) return;
    out.key = fields[0];
    TermRecord& record = out.numbers;
    record.termId = parseLeadingInt(fields[1]);
    record.occurrences = parseLeadingInt(fields[2]);
    record.postingOffset = parseLeadingInt(fields[3]);
    record.documentFrequency = parseLeadingInt(fields[4]);
    record.uncounted = parseLeadingInt(fields[5]) != 0;
    record.selected = parseLeadingInt(fields[6]) != 0;
    record.contextLength = parseLeadingInt(fields[7]);
    record.weight = parseLeadingFloat(fields[8]);
  };
  // The lines take effect in file order: a later line for a key wins.
  auto apply = [&](const VocabularyLine& line) {
    if (line.fieldCount < 9) {
      if (line.fieldCount > 0) ++skipped;
      return;
    }
    applyLine(vocabulary, line.key, line.numbers);
  };
  readParsedLineBlocks<VocabularyLine>(reader, jobs, parse, apply);
  file.close();
  if (skipped > 0) warnSkippedLines(skipped);
  vocabulary.indexGivenNumbers();
  return skipped;
}

void VocabularyFile::warnSkippedLines(int64_t skipped) {
  std::fprintf(stderr, "Warning: skipped %lld vocabulary lines with fewer than nine fields\n",
               static_cast<long long>(skipped));
}

}  // namespace toolchain
