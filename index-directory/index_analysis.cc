/*
 * Reads and writes the analysis settings of an index, a text file with one setting on a line.
 * Reading gathers the lines of the file into one string and hands it to the parser, so the rules
 * for blank lines and unknown settings exist once.
 */
#include "index-directory/index_analysis.h"

#include <string_view>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "index-directory/index_directory.h"

namespace toolchain {

namespace {

constexpr std::string_view kSplitHyphens = "split-hyphens";

}  // namespace

std::string IndexAnalysis::pathIn(const std::string& traceDirectory) {
  return IndexDirectory(traceDirectory).docsFile(kAnalysisFile);
}

IndexAnalysis IndexAnalysis::read(const std::string& traceDirectory) {
  const std::string path = pathIn(traceDirectory);
  File file = File::openRegularForReading(path);
  // With no file to open, the default-constructed settings stand.
  if (!file.isOpen()) return IndexAnalysis();
  // Each line gets its newline back, since the parser splits on it; a last line without one gains
  // it, which does not change the result.
  std::string bytes;
  LineReader reader(file.get());
  std::string_view line;
  while (reader.next(line)) bytes.append(line).push_back('\n');
  return parse(path, bytes);
}

IndexAnalysis IndexAnalysis::parse(const std::string& path, std::string_view bytes) {
  IndexAnalysis analysis;
  // Lines as LineReader gives them: the last one counts without a newline.
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = dropCarriageReturn(bytes.substr(start, end - start));
    // May go one past the end after a last line without a newline, which just ends the loop.
    start = end + 1;
    if (line.empty()) continue;
    // The whole line must match, so a trailing blank makes it an unknown setting.
    if (line == kSplitHyphens) {
      analysis.splitHyphens = true;
    } else {
      failWith(
          {.kind = ErrorKind::kUnknownAnalysisSetting, .path = path, .value = std::string(line)});
    }
  }
  return analysis;
}

std::string IndexAnalysis::write(const std::string& traceDirectory) const {
  const std::string path = pathIn(traceDirectory);
  std::string content;
  if (splitHyphens) content.append(kSplitHyphens).push_back('\n');
  writeFileOrFail(path, content);
  return content;
}

}  // namespace toolchain
