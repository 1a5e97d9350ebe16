/*
 * Checks that measures taken while bytes are passed on equal those got by reading the finished
 * file, over combinations of file size and piece size. FileSample::of and
 * BuildIdentity::measureFile supply the expected values from a scratch file.
 */
#include "index-text/written_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "index-directory/build_identity.h"
#include "index-text/file_sample.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Bytes that differ along the file, so that a sample of the wrong range
// gives another checksum.
std::string patterned(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    // The unsigned product wraps modulo 2^32. The top byte is used because the low bits of such a
    // generator repeat after short periods.
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

TEST(WrittenBytesTest, MeasuresWhatReadingTheFileGives) {
  // Sizes about the sample's 64 KiB ends and past twice that; pieces of
  // every size relation to the sample.
  constexpr size_t k = WrittenBytes::kSampleBytes;
  // 2 * k - 1 is the longest tail that add() leaves uncut. With 2 * k + 3 in single bytes, the
  // tail is cut to k at byte 2 * k and then grows by 3.
  const size_t kSizes[] = {0, 1, k - 1, k, k + 1, 2 * k - 1, 2 * k + 3, 5 * k + 17};
  const size_t kPieces[] = {1, 7000, k, k + 5, 3 * k};
  ScratchDir dir;
  for (size_t size : kSizes) {
    const std::string bytes = patterned(size);
    const std::string path = dir.file("f");
    writeFile(path, bytes);
    const std::optional<FileSample> sample = FileSample::of(path);
    const std::optional<BuildIdentity::Entry> entry = BuildIdentity::measureFile(dir.path(), "f");
    ASSERT_TRUE(sample.has_value() && entry.has_value());
    for (size_t piece : kPieces) {
      WrittenBytes written;
      // For size 0 this loop adds nothing, so a fresh WrittenBytes must match an empty file.
      for (size_t at = 0; at < size; at += piece) {
        written.add(std::string_view(bytes).substr(at, std::min(piece, size - at)));
      }
      const std::string label =
          std::to_string(size) + " bytes in pieces of " + std::to_string(piece);
      EXPECT_EQ(written.size(), sample->bytes) << label;
      EXPECT_EQ(written.sample().bytes, sample->bytes) << label;
      EXPECT_EQ(written.sample().sample, sample->sample) << label;
      const BuildIdentity::Entry measured = BuildIdentity::entryOf("f", written);
      EXPECT_EQ(measured.size, entry->size) << label;
      EXPECT_EQ(measured.hash, entry->hash) << label;
    }
    EXPECT_EQ(WrittenBytes::of(bytes).sample().sample, sample->sample) << size;
  }
}

}  // namespace

}  // namespace toolchain
