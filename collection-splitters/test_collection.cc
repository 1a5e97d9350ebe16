#include "collection-splitters/test_collection.h"

#include <string_view>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/number_format.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

void writeOutput(const std::string& path, std::string_view content) {
  std::string detail;
  if (!writeFileAtomically(path, content, detail)) {
    failWith({.kind = ErrorKind::kSplitOutputUnwritten, .path = path, .detail = std::move(detail)});
  }
}

void makeDirectory(const std::string& path) {
  if (!makeDirectories(path)) {
    failWith({.kind = ErrorKind::kSplitFolderNotCreated, .path = path, .errorNumber = errno});
  }
}

}  // namespace

void TestCollection::write(const std::string& directory) const {
  const std::string documentDirectory = directory + "/docs";
  const std::string queryDirectory = directory + "/queries";
  makeDirectory(directory);
  makeDirectory(documentDirectory);
  makeDirectory(queryDirectory);

  std::string content;
  for (const Document& document : documents) {
    content = document.title.empty() ? "\n" : document.title;
    content += document.text;
    writeOutput(documentDirectory + "/" + std::to_string(document.number), content);
  }
  for (const Query& query : queries) {
    writeOutput(queryDirectory + "/" + std::to_string(query.number), query.text);
  }
  content.clear();
  for (const Judgment& judgment : judgments) {
    appendInteger(content, judgment.query);
    content += " 0 ";
    appendInteger(content, judgment.document);
    content += ' ';
    appendInteger(content, judgment.grade);
    content += '\n';
  }
  writeOutput(directory + "/qrels", content);
}

}  // namespace toolchain
