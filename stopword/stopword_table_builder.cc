#include "stopword/stopword_table_builder.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/number_format.h"
#include "base/white_space.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"

namespace toolchain {

namespace {

// The table file `path` that cannot be opened or written: the stopword
// program reports it as it reports a list that does not open.
[[noreturn]] void failOutput(const std::string& path, const AtomicFile& output) {
  failWith({.kind = ErrorKind::kStopwordFileUnopened,
            .path = path,
            .errorNumber = output.errorCode(),
            .detail = output.errorDetail()});
}

constexpr size_t kReadBytes = 1 << 16;
// Output is gathered in memory and written whenever this much is pending.
constexpr size_t kWriteBytes = 1 << 16;

// Reads every word of `input` into its bucket of `buckets`.
void collectWords(File& input, std::vector<TokenList>& buckets) {
  const int bucketCount = static_cast<int>(buckets.size());
  std::vector<char> buffer(kReadBytes);
  std::string word;  // a word that runs across the end of a read
  auto addWord = [&](std::string_view text) {
    buckets[static_cast<size_t>(stopwordHash(text, bucketCount))].append(kCompoundToken, text,
                                                                         1.0f);
  };
  for (;;) {
    size_t got = std::fread(buffer.data(), 1, buffer.size(), input.get());
    if (got == 0) break;
    std::string_view chunk(buffer.data(), got);
    size_t position = 0;
    while (position < chunk.size()) {
      size_t start = position;
      while (position < chunk.size() && !isWhiteSpace(chunk[position])) ++position;
      if (position == chunk.size()) {
        word.append(chunk.substr(start));
        break;
      }
      if (!word.empty()) {
        word.append(chunk.substr(start, position - start));
        addWord(word);
        word.clear();
      } else if (position > start) {
        addWord(chunk.substr(start, position - start));
      }
      ++position;  // the white-space byte
    }
  }
  if (!word.empty()) addWord(word);
}

}  // namespace

void buildStopwordTable(int bucketCount, const std::string& inputPath,
                        const std::string& outputPath) {
  File input = File::openRegularForReading(inputPath);
  if (!input.isOpen()) {
    failWith({.kind = ErrorKind::kStopwordFileUnopened,
              .path = inputPath,
              .errorNumber = errno,
              .detail = errno == kNotRegularFileCode
                            ? failureDetail("cannot open", inputPath, errno)
                            : ""});
  }
  AtomicFile output = AtomicFile::create(outputPath);
  if (!output.isOpen()) failOutput(outputPath, output);

  std::vector<TokenList> buckets(static_cast<size_t>(bucketCount));
  collectWords(input, buckets);
  input.close();

  // A write that fails (a full disk) is reported like a file that cannot be
  // opened: the table on disk is not the one asked for.
  bool written = true;
  std::string pending;
  pending.reserve(kWriteBytes * 2);
  for (int i = 0; i < bucketCount; ++i) {
    appendInteger(pending, i);
    TokenList& bucket = buckets[static_cast<size_t>(i)];
    // A filled bucket's cursor is still on its first token, where the first
    // append put it.
    if (!bucket.isEmpty()) {
      do {
        pending += ' ';
        pending += *bucket.currentText();
      } while (bucket.next());
    }
    pending += '\n';
    if (pending.size() >= kWriteBytes) {
      written = output.write(pending) && written;
      pending.clear();
    }
  }
  written = output.write(pending) && written;
  written = written && output.commit();
  if (!written) failOutput(outputPath, output);
}

}  // namespace toolchain
