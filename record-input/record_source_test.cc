#include "record-input/record_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "record-input/compressed_input.h"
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

// A stream stopped at a byte gives nothing past it, for every kind of file,
// after a skip too.
TEST(RecordSourceTest, AStoppedStreamEndsAtItsByte) {
  ScratchDir dir;
  std::string content;
  for (int i = 0; i < 2000; ++i) content += "line " + std::to_string(i) + "\n";
  writeFile(dir.file("a.txt"), content);
  ASSERT_EQ(std::system(("cd " + dir.path() + " && gzip -k a.txt && zstd -q a.txt").c_str()), 0);
  struct Case {
    uint64_t skip;
    uint64_t end;
  };
  const Case kCases[] = {{0, 0}, {0, 7}, {100, 4096}, {5000, 20000}, {0, 1 << 30}};
  for (const char* name : {"a.txt", "a.txt.gz", "a.txt.zst"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(name) + " from " + std::to_string(c.skip) + " to " +
                   std::to_string(c.end));
      CompressedInput input(dir.file(name));
      ASSERT_TRUE(input.isOpen());
      input.stopAt(c.end);
      input.skip(c.skip);
      std::string got;
      char block[1000];
      for (size_t n; (n = input.read(block, sizeof block)) > 0;) got.append(block, n);
      const uint64_t end = std::min<uint64_t>(c.end, content.size());
      EXPECT_EQ(got, content.substr(c.skip, end > c.skip ? end - c.skip : 0));
    }
  }
}

// A shard with an end reads its records from its start up to the next
// shard's first record, which it does not take even when its id is the
// next one it would look for.
TEST(RecordSourceTest, AShardWithAnEndStopsAtTheNextShard) {
  ScratchDir dir;
  writeFile(dir.file("docs/a.tsv"), "x\tone\ny\ttwo\nz\tthree\n");
  RecordOptions options;
  options.format = RecordFormat::kTsv;
  const RecordSource::Start start{0, 6, 2, nullptr};  // "y"
  const RecordSource::Start end{0, 12, 3, nullptr};   // "z"
  RecordSource source({dir.file("docs")}, options, start, {"y", "z"}, end);
  std::vector<std::string> ids;
  DocumentFeed::Document document;
  while (source.next(document)) {
    document.throwSourceFailure();
    ids.push_back(document.step.path);
  }
  EXPECT_EQ(ids, std::vector<std::string>{"y"});
}

}  // namespace

}  // namespace toolchain
