/*
 * Decides once, in the constructor, how document paths resolve, by trying to open the samples;
 * locate() then only applies the result. A sample that opens as given leaves both base_ and
 * warning_ empty, one that opens under the recorded folder sets base_, and otherwise warning_ is
 * set.
 */
#include "search-engine/document_locator.h"

#include "base/file.h"
#include "index-directory/index_origin.h"

namespace toolchain {

namespace {

bool opens(const std::string& path) { return File::openForReading(path).isOpen(); }

bool isRelative(const std::string& path) { return !path.empty() && path.front() != '/'; }

}  // namespace

DocumentLocator::DocumentLocator(const std::string& indexDirectory,
                                 const std::vector<std::string>& samples) {
  std::string missing;
  for (const std::string& path : samples) {
    if (opens(path)) return;
    if (missing.empty()) missing = path;
  }
  // Without samples there is nothing to judge by, so no warning.
  if (missing.empty()) return;
  const std::string origin = IndexOrigin::read(indexDirectory);
  if (!origin.empty()) {
    for (const std::string& path : samples) {
      if (isRelative(path) && opens(std::string(origin).append("/").append(path))) {
        base_ = origin + "/";
        return;
      }
    }
  }
  warning_ = "the documents of the index cannot be opened from here (such as '" + missing + "'); " +
             (origin.empty() ? std::string("run search in the folder tarnix ran in")
                             : "tarnix ran in '" + origin + "': run search there") +
             ", or index again with absolute document paths";
}

std::string DocumentLocator::locate(const std::string& path) const {
  // Absolute paths, and the empty path, pass through even when base_ is set.
  return isRelative(path) && !base_.empty() ? base_ + path : path;
}

}  // namespace toolchain
