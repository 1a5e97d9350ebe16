/*
 * Checks that the sums do not depend on how rows are split, ordered or spread over threads, and
 * that bad sums files are fatal. Results are compared as the text of written sums files, so the
 * file format is exercised along with the arithmetic. The tests share one small set of rows and
 * selected terms.
 */
#include "index-passes/model_sums.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "index-model/doc_term_matrix.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"
#include "test-support/vector_dump.h"

namespace toolchain {

namespace {

constexpr int32_t kTermCount = 10;
const std::vector<int32_t> kSelected = {9, 8};

// Pairs of term number and count. Term 8 occurs in rows of length 7, 6 and 3, so its context
// length is 16, with counts 2 for term 9 and 3 for itself. Term 3 shares no row with a selected
// term, so it has a length but zero counts.
const std::vector<std::vector<std::pair<int, int>>> kRows = {
    {{0, 1}, {9, 9}}, {{0, 2}, {8, 1}, {9, 4}}, {{3, 7}}, {{8, 5}, {9, 1}}, {{1, 1}, {8, 2}},
};

std::string sumsFileOf(const ModelSums& sums, const ScratchDir& dir, const std::string& name) {
  sums.write(dir.file(name));
  return readFile(dir.file(name));
}

TEST(ModelSumsTest, PartsAddedInAnyOrderGiveTheSumsOfAllRows) {
  ScratchDir dir;
  ModelSums whole(kTermCount, kSelected);
  for (const auto& row : kRows) whole.addRow(vectorOfCounts(row));
  const std::string expected = sumsFileOf(whole, dir, "whole");
  // Without this, sums that were never written would compare equal everywhere below.
  EXPECT_NE(expected, "");
  // Every cut of the rows into two parts, the first held in memory and the
  // second passed through a sums file, as the shard steps hand them on.
  for (size_t cut = 0; cut <= kRows.size(); ++cut) {
    // Cut 0 leaves this part without rows; the last cut leaves the other one so, and its file then
    // holds no records but must still load.
    ModelSums first(kTermCount, kSelected);
    ModelSums second(kTermCount, kSelected);
    for (size_t r = 0; r < kRows.size(); ++r)
      (r < cut ? first : second).addRow(vectorOfCounts(kRows[r]));
    second.write(dir.file("second"));
    ModelSums combined(kTermCount, kSelected);
    combined.addFile(dir.file("second"));
    // The later rows went in first, so this also tests the order of adding.
    combined.add(first);
    EXPECT_EQ(sumsFileOf(combined, dir, "combined"), expected) << "cut " << cut;
  }
}

// Matrices summed on several threads at once into one ModelSums give the
// sums of adding them one after the other.
TEST(ModelSumsTest, MatricesAddedConcurrentlyGiveTheSumsOfAddingThemInTurn) {
  ScratchDir dir;
  constexpr int kThreads = 4;
  std::vector<std::unique_ptr<DocTermMatrix>> matrices;
  for (int m = 0; m < kThreads; ++m) {
    matrices.push_back(std::make_unique<DocTermMatrix>());
    for (int r = 0; r < 2000; ++r) {
      // The shift by m makes threads meet different rows at the same time while sharing the same
      // few sums. As 2000 is a multiple of 5, each matrix holds each row 400 times.
      matrices.back()->row(r) = vectorOfCounts(kRows[static_cast<size_t>(r + m) % kRows.size()]);
    }
  }
  ModelSums inTurn(kTermCount, kSelected);
  for (const auto& matrix : matrices) inTurn.addRows(*matrix);
  ModelSums together(kTermCount, kSelected);
  std::vector<std::thread> threads;
  threads.reserve(matrices.size());
  for (const auto& matrix : matrices) {
    // `matrix` refers to the vector's element, not to a loop copy, so the capture outlives the
    // iteration.
    threads.emplace_back([&together, &matrix] { together.addRowsConcurrently(*matrix); });
  }
  // Joining comes before the sums are written out, as it makes all the threads' additions visible
  // here.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(sumsFileOf(together, dir, "together"), sumsFileOf(inTurn, dir, "in turn"));
}

TEST(ModelSumsTest, UnreadableOrMalformedSumsFileIsFatal) {
  ScratchDir dir;
  struct FileCase {
    const char* name;
    const char* content;  // nullptr: no file
    const char* message;  // "%s" stands for the path
  };
  // The last two cases have enough numbers and fail on the term number alone: 10 is the first past
  // the ten terms.
  static const FileCase kCases[] = {
      {"missing", nullptr, "Error opening file\n"},
      {"garbage", "not a record\n", "Error: bad model sums file '%s'\n"},
      {"too few numbers", "3 4 0 \n", "Error: bad model sums file '%s'\n"},
      {"term out of range", "10 4 1 1 0 \n", "Error: bad model sums file '%s'\n"},
      {"negative term", "-1 4 1 1 0 \n", "Error: bad model sums file '%s'\n"},
  };
  for (const FileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    if (c.content != nullptr) writeFile(path, c.content);
    std::string message = c.message;
    if (const size_t at = message.find("%s"); at != std::string::npos) {
      message.replace(at, 2, path);
    }
    ModelSums sums(kTermCount, kSelected);
    expectFatal([&] { sums.addFile(path); }, ConsoleStream::kStderr, message, 1);
  }
}

}  // namespace

}  // namespace toolchain
