/*
 * Saves the current working folder as one line beside an index and turns that line back into a
 * usable path. The folder is stored relative to the index directory where possible, so reading has
 * to put the index directory in front again.
 */
#include "index-directory/index_origin.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "index-directory/index_directory.h"

namespace toolchain {

std::string IndexOrigin::pathIn(const std::string& traceDirectory) {
  return IndexDirectory(traceDirectory).docsFile(kOriginFile);
}

void IndexOrigin::write(const std::string& traceDirectory, const std::string& writeRoot) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  std::string folder;
  // If the working folder cannot be determined, `folder` stays empty and a blank line is written,
  // which read reports as no record.
  if (!error) {
    const fs::path index = fs::weakly_canonical(fs::absolute(traceDirectory, error), error);
    // Run in /w for the index /w/idx this gives "..", and read("idx") returns "idx/..". An empty
    // result falls back to the absolute folder.
    const fs::path relative = error ? fs::path() : here.lexically_relative(index);
    folder = relative.empty() ? here.string() : relative.string();
  }
  // Only the place of the file follows `writeRoot`; the relative path above is worked out from
  // `traceDirectory`, where the index will finally be.
  const std::string path = pathIn(writeRoot.empty() ? traceDirectory : writeRoot);
  writeFileOrFail(path, folder + "\n");
}

std::string IndexOrigin::read(const std::string& traceDirectory) {
  // Opened as the other index files are: what is not a regular file (a
  // FIFO would block the open) is no record.
  File file = File::openRegularForReading(pathIn(traceDirectory));
  if (!file.isOpen()) return "";
  LineReader reader(file.get());
  std::string_view line;
  if (!reader.next(line)) return "";
  line = dropCarriageReturn(line);
  if (line.empty()) return "";
  if (line.front() == '/') return std::string(line);
  return IndexDirectory(traceDirectory).file(line);
}

}  // namespace toolchain
