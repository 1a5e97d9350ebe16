#include "base/progress_meter.h"

#include <gtest/gtest.h>

#include <string>

#include "base/detail_line.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

TEST(ProgressMeterTest, DescribesAPass) {
  struct Case {
    int64_t items, totalItems, bytes, totalBytes;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      // Total unknown: no share, no time left.
      {1200, 0, 25'000'000, 0, 2.0, "pass 1: 1200 documents, 12.5 MB/s, 2.0 s"},
      // Time left from the bytes when their total is known ...
      {1000, 4000, 10'000'000, 20'000'000, 3.0,
       "pass 1: 1000/4000 documents, 3.3 MB/s, 3.0 s, 3 s left"},
      // ... else from the items.
      {1000, 4000, 0, 0, 3.0, "pass 1: 1000/4000 documents, 3.0 s, 9 s left"},
      // Nothing timed yet.
      {0, 4000, 0, 0, 0.0, "pass 1: 0/4000 documents, 0.0 s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressMeter::describe("pass 1", "documents", c.items, c.totalItems, c.bytes,
                                      c.totalBytes, c.seconds),
              c.text);
  }
}

TEST(ProgressMeterTest, DrawsInPlaceAndErasesItsLine) {
  ScratchDir dir;
  std::FILE* stream = std::fopen(dir.file("tty").c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  {
    ProgressMeter meter(stream, 30);
    meter.startPass("pass 2", "documents", 3, 0);
    meter.advance(10);  // within 100 ms of the first drawing: not drawn
    meter.setPrefix("*** 100 ***");
    meter.finishPass();
    EXPECT_EQ(meter.items(), 1);
    EXPECT_EQ(meter.bytes(), 10);
  }
  std::fclose(stream);
  const std::string text = readFile(dir.file("tty"));
  // The first drawing, cut to 29 columns, then the erasure that keeps the
  // prefix.
  EXPECT_EQ(text.substr(0, 1), "\r");
  EXPECT_EQ(text.substr(1, 28), "pass 2: 0/3 documents, 0.0 s");
  EXPECT_EQ(text.substr(text.size() - 15), "\r*** 100 ***\x1b[K");

  ProgressMeter silent;
  silent.startPass("pass", "documents", 0, 0);
  silent.advance(5);
  EXPECT_FALSE(silent.active());
  EXPECT_EQ(silent.items(), 1);
}

TEST(ProgressMeterTest, DetailLinesEraseTheLiveLineFirst) {
  ScratchDir dir;
  std::FILE* stream = std::fopen(dir.file("tty").c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  ::testing::internal::CaptureStderr();
  {
    ProgressMeter meter(stream, 80);
    printDetailLine("no pass yet", &meter);  // nothing drawn: nothing erased
    std::fflush(stream);
    EXPECT_EQ(readFile(dir.file("tty")), "");
    meter.startPass("pass", "documents", 0, 0);
    const size_t drawn = readFile(dir.file("tty")).size();
    printDetailLine("during the pass", &meter);
    EXPECT_EQ(readFile(dir.file("tty")).substr(drawn), "\r\x1b[K");
    meter.advance(0);  // drawn again at once after an erasure
    // A detail line without the meter leaves its line alone.
    const size_t redrawn = readFile(dir.file("tty")).size();
    printDetailLine("beside the pass");
    EXPECT_EQ(readFile(dir.file("tty")).size(), redrawn);
    meter.finishPass();
    const size_t finished = readFile(dir.file("tty")).size();
    printDetailLine("the pass is over", &meter);  // nothing to erase
    EXPECT_EQ(readFile(dir.file("tty")).size(), finished);
    EXPECT_EQ(readFile(dir.file("tty")).substr(drawn, 10), "\r\x1b[K\rpass:");
  }
  std::fclose(stream);
  const std::string details = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(details.find(": during the pass\n"), std::string::npos);
  EXPECT_NE(details.find(": the pass is over\n"), std::string::npos);
}

}  // namespace

}  // namespace toolchain
