// Every writer of the index store reports a write that fails after the file
// was opened (a full disk, here the device that is always full) as it reports
// a file it cannot open.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/file.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/document_index.h"
#include "index-model/sparse_vector.h"
#include "index-model/term_trie.h"
#include "index-model/vocabulary_file.h"
#include "platform/file_system.h"
#include "test-support/fatal_capture.h"

namespace toolchain {

namespace {

const char kFullDevice[] = "/dev/full";

struct WriterCase {
  const char* name;
  std::function<void(const std::string& path)> write;
  ConsoleStream stream;
  std::string message;
};

TEST(WriteFailureTest, FullDiskIsReportedLikeAnOpenFailure) {
  if (!pathExists(kFullDevice)) GTEST_SKIP() << "no " << kFullDevice;
  TermTrie trie;
  trie.insertTerm("term");
  trie.numberTerms();
  DocumentIndex index;
  index.insertDocument("/c/a");
  auto matrix = std::make_unique<DocTermMatrix>();
  matrix->add(3, 1, false);
  const std::string full = kFullDevice;
  const WriterCase kCases[] = {
      {"term weights", [&](const std::string& p) { VocabularyFile::writeTermWeights(trie, p); },
       ConsoleStream::kStdout, "Error opening file: " + full + "\n"},
      {"vocabulary", [&](const std::string& p) { VocabularyFile::write(trie, p); },
       ConsoleStream::kStdout, "Error opening file: " + full + "\n"},
      {"document index", [&](const std::string& p) { index.writeDocumentIndex(p); },
       ConsoleStream::kStdout, "Error opening file: " + full + "\n"},
      {"matrix", [&](const std::string& p) { matrix->writeMatrix(p); }, ConsoleStream::kStdout,
       "Error creating file: " + full + "\n"},
  };
  for (const WriterCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The open failure's message; status 1, since a full disk is the
    // user's to mend.
    expectFatal([&] { c.write(full); }, c.stream, c.message, 1);
  }

  File file = File::openForWriting(full);
  SparseVector vector;
  vector.add(1, false);
  expectFatal([&] { vector.writeVectorLine(file); }, ConsoleStream::kStdout,
              "Error opening file: \n", 1);
}

}  // namespace

}  // namespace toolchain
