/*
 * Checks parallelFor with and without helper threads: each index runs exactly once, and a call's
 * exception reaches the caller.
 */
#include "concurrency/parallel_for.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace toolchain {

namespace {

TEST(ParallelForTest, CallsEveryIndexOnceForEveryJobCount) {
  for (int jobs : {1, 2, 7, 64}) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{5}, size_t{1000}}) {
      std::vector<int> calls(count, 0);
      // Each call increments its own element, so the plain ints need no lock.
      parallelFor(jobs, count, [&](size_t i) { calls[i] += 1; });
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i], 1) << jobs << " " << i;
    }
  }
}

TEST(ParallelForTest, PassesTheExceptionOfACallOn) {
  // One job throws straight out of the plain loop; four go through the catch and rethrow.
  for (int jobs : {1, 4}) {
    EXPECT_THROW(parallelFor(jobs, 100,
                             [](size_t i) {
                               if (i == 37) throw std::runtime_error("37");
                             }),
                 std::runtime_error);
  }
}

}  // namespace

}  // namespace toolchain
