/*
 * Reads queries as pairs of id and text by one of two routes. A folder is walked and each file in
 * it becomes one query, read whole; a topics or TSV file goes through a QuerySource inside a
 * DocumentFeed, which yields one document per query. With the format "auto", readTopics first
 * settles which route applies by looking at the path and, for anything but a folder, at the first
 * bytes.
 */
#include "python/topic_reading.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "platform/collection_walker.h"
#include "platform/directory_listing.h"
#include "record-input/query_source.h"
#include "retrieval/trec_run_line.h"
#include "text-analysis/document_feed.h"

namespace toolchain {

namespace {

std::string fileBytes(const std::string& path) {
  // Binary mode keeps the bytes as they are stored, line ends included.
  std::ifstream in(path, std::ios::binary);
  if (!in) failOnStderr("Error: cannot open query file '" + path + "'\n", 1);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when the first bytes of the file at `path` after white space are
// "<top".
bool looksLikeTopics(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char byte = 0;
  // A file that cannot be opened, is empty or holds white space alone ends this loop at once or at
  // its end, and the answer is false.
  while (in.get(byte)) {
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' ||
        byte == '\f') {
      continue;
    }
    char rest[3] = {};
    in.read(rest, 3);
    // "\n\n<top>" is accepted, as is "<topic"; a file that ends after "<to" is not, because just
    // two bytes follow the "<".
    return byte == '<' && in.gcount() == 3 && std::string(rest, 3) == "top";
  }
  return false;
}

// The query files below `folder` in walk order; the id of each is its run
// id (the file's name), which two files may not share.
std::vector<std::pair<std::string, std::string>> folderQueries(const std::string& folder) {
  if (const int listing = checkDirectory(folder); listing != 0) {
    failOnStdout("Invalid File Handle. GetLastError reports " + std::to_string(listing) + "\n", 1);
  }
  std::vector<std::pair<std::string, std::string>> queries;
  std::unordered_map<std::string, std::string> paths;
  CollectionWalker walker(folder);
  CollectionWalker::Step step;
  while (walker.next(step)) {
    if (!step.isFile) continue;
    std::string id = runName(step.path);
    // The map remembers the path that first used an id, so the message can name both files: "a/q1"
    // and "b/q1" would collide. try_emplace copies the id, which leaves it free to be moved below.
    const auto [earlier, added] = paths.try_emplace(id, step.path);
    if (!added) {
      failOnStderr("Error: queries '" + earlier->second + "' and '" + step.path +
                       "' have the same run id '" + id + "'; rename one\n",
                   1);
    }
    queries.emplace_back(std::move(id), fileBytes(step.path));
  }
  return queries;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> readTopics(
    const std::string& path, const std::string& format, const std::vector<std::string>& fields) {
  // The sections are checked before the format is settled, so a wrong one is refused for a folder
  // or TSV file too.
  for (const std::string& field : fields) {
    if (!QuerySource::isTopicField(field)) {
      failOnStderr("Error: --topic-fields needs title, desc or narr (comma-separated)\n", 1);
    }
  }
  std::string kind = format;
  if (kind == "auto") {
    // The directory test must come first, since looksLikeTopics reads its path as a file.
    kind = classifyEntry(path).kind == EntryKind::kDirectory ? "folder"
           : looksLikeTopics(path)                           ? "topics"
                                                             : "tsv";
  }
  if (kind == "folder") return folderQueries(path);
  if (kind != "topics" && kind != "tsv") {
    failOnStderr("Error: unknown topics format '" + format + "'\n", 1);
  }
  DocumentFeed feed(std::make_unique<QuerySource>(
                        kind == "topics" ? QuerySource::Kind::kTrecTopics : QuerySource::Kind::kTsv,
                        path, fields),
                    false);
  std::vector<std::pair<std::string, std::string>> queries;
  DocumentFeed::Document document;
  while (feed.next(document)) {
    // A failure of the source travels with the document, so it is raised before the text is taken
    // as a query.
    document.throwSourceFailure();
    queries.emplace_back(document.step.path, document.text);
  }
  return queries;
}

}  // namespace toolchain
