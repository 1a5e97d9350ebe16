#include "record-input/record_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "test-support/test_support.h"
#include "text-analysis/token_scanner.h"

namespace toolchain {

namespace {

// The tokens a scan of `document` gives, blank-separated.
std::string tokensOf(const DocumentFeed::Document& document) {
  std::string tokens;
  document.scan(AnalysisSettings(),
                [&](int32_t, std::string_view text) { tokens += std::string(text) + " "; });
  return tokens;
}

// A compressed file of the files format is a stream the scan inflates as it
// reads, never a text in memory; it scans as the plain file does.
TEST(RecordSourceTest, ACompressedFileIsScannedFromAStream) {
  ScratchDir dir;
  std::string content;
  for (int i = 0; i < 50000; ++i) content += "word" + std::to_string(i % 97) + " text\n";
  writeFile(dir.file("docs/a.txt"), content);
  ASSERT_EQ(std::system(("cd " + dir.file("docs") + " && gzip -k a.txt && zstd -q a.txt").c_str()),
            0);
  const std::string plainTokens = [&] {
    DocumentFeed::Document plain;
    plain.step.path = dir.file("docs/a.txt");
    return tokensOf(plain);
  }();
  RecordSource source({dir.file("docs")}, RecordOptions());
  DocumentFeed::Document document;
  int compressed = 0;
  while (source.next(document)) {
    ASSERT_TRUE(document.step.isFile);
    if (document.step.path.ends_with(".txt")) continue;
    ++compressed;
    EXPECT_FALSE(document.inMemory) << document.step.path;
    EXPECT_TRUE(document.text.empty()) << document.step.path;
    ASSERT_TRUE(document.hasOrigin()) << document.step.path;
    EXPECT_EQ(tokensOf(document), plainTokens) << document.step.path;
    EXPECT_EQ(lastScanBytes(), content.size()) << document.step.path;
  }
  EXPECT_EQ(compressed, 2);
}

// A TSV record longer than the bound is handed out streamed: its text is
// read again from the file, in blocks, when it is scanned, and scans as the
// same text in memory; the records around it are as ever.
TEST(RecordSourceTest, ALongRecordIsReadInPieces) {
  ScratchDir dir;
  std::string longText;
  while (longText.size() < (size_t{17} << 20)) longText += "alpha beta-gamma 42 ";
  longText += "omega";
  const std::string content = "a\tfirst words\nlong\t" + longText + "\r\nz\tlast words\n";
  writeFile(dir.file("docs/r.tsv"), content);
  ASSERT_EQ(
      std::system(
          ("cd " + dir.file("docs") + " && gzip -k r.tsv && mkdir gz && mv r.tsv.gz gz").c_str()),
      0);
  std::string expectedTokens;
  scanText(longText, AnalysisSettings(),
           [&](int32_t, std::string_view text) { expectedTokens += std::string(text) + " "; });
  RecordOptions options;
  options.format = RecordFormat::kTsv;
  for (const std::string& file : {dir.file("docs/r.tsv"), dir.file("docs/gz/r.tsv.gz")}) {
    RecordSource source({file}, options);
    DocumentFeed::Document document;
    std::vector<std::string> ids;
    while (source.next(document)) {
      ASSERT_FALSE(document.sourceFailure) << file;
      ids.push_back(document.step.path);
      if (document.step.path != "long") {
        EXPECT_TRUE(document.inMemory);
        continue;
      }
      EXPECT_FALSE(document.inMemory);
      EXPECT_TRUE(document.text.empty());
      EXPECT_EQ(tokensOf(document), expectedTokens) << file;
      EXPECT_EQ(lastScanBytes(), longText.size()) << file;
      EXPECT_EQ(document.origin.line, 2);
      EXPECT_EQ(document.origin.offset, 14u);
      EXPECT_EQ(document.origin.length, 5 + longText.size() + 2);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "long", "z"})) << file;
  }
}

}  // namespace

}  // namespace toolchain
