// DocumentLocator finds the files of an index's documents from the folder
// search runs in. The index holds each document's path as tarnix was given
// it, often relative to the folder tarnix ran in; when a sample of those
// paths cannot be opened from here but can from that folder (recorded in
// the index, index_origin.h), relative paths are resolved against it.
#ifndef SEARCH_DOCUMENT_LOCATOR_H_
#define SEARCH_DOCUMENT_LOCATOR_H_

#include <string>
#include <vector>

namespace toolchain {

class DocumentLocator {
 public:
  // `samples` are a few document paths of the index in `indexDirectory`.
  DocumentLocator(const std::string& indexDirectory, const std::vector<std::string>& samples);

  // The path to open for the document path `path` as the index holds it.
  std::string locate(const std::string& path) const;

  // Empty when the sampled documents open; otherwise what to tell the user
  // once (a detail line's text): that they cannot be opened from here, the
  // folder tarnix ran in and what to do.
  const std::string& warning() const { return warning_; }

 private:
  std::string base_;  // prefixed to relative paths; empty: none
  std::string warning_;
};

}  // namespace toolchain

#endif  // SEARCH_DOCUMENT_LOCATOR_H_
