/*
 * Runs runOrderedJobs with jobs and finish callbacks that record what happened, then checks the
 * order of finishes, which exception comes out and how far a failed run gets. `finished` needs no
 * lock, as finish runs on the calling thread.
 */
#include "base/ordered_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(OrderedJobsTest, FinishesEveryJobInOrderForEveryThreadCount) {
  for (int threads : {1, 2, 3, 8}) {
    // -1 is no square, so a finish that ran before its job would be noticed.
    std::vector<int> results(50, -1);
    std::vector<size_t> finished;
    runOrderedJobs(
        results.size(), threads, [&](size_t i) { results[i] = static_cast<int>(i * i); },
        [&](size_t i) {
          EXPECT_EQ(results[i], static_cast<int>(i * i));
          finished.push_back(i);
        });
    ASSERT_EQ(finished.size(), results.size()) << threads;
    for (size_t i = 0; i < finished.size(); ++i) EXPECT_EQ(finished[i], i);
  }
}

TEST(OrderedJobsTest, TheLowestFailingJobIsRethrownAfterTheJobsBelowItFinish) {
  for (int threads : {1, 4}) {
    std::vector<size_t> finished;
    // Atomic because jobs on several threads add to it. With 4 threads the window is 8 and at most
    // 7 jobs finish, so at most 15 start.
    std::atomic<int> started{0};
    try {
      runOrderedJobs(
          40, threads,
          [&](size_t i) {
            started += 1;
            // Job 9 may throw before job 7 does, yet 7 must be the one reported.
            if (i == 7 || i == 9) throw std::runtime_error("job " + std::to_string(i));
          },
          [&](size_t i) { finished.push_back(i); });
      FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "job 7");
    }
    ASSERT_EQ(finished.size(), 7u);
    EXPECT_EQ(finished.back(), 6u);
    // Jobs far past the failure are never started.
    EXPECT_LT(started.load(), 40);
  }
}

TEST(OrderedJobsTest, AFailingFinishStopsTheRun) {
  std::vector<size_t> finished;
  EXPECT_THROW(runOrderedJobs(
                   30, 3, [](size_t) {},
                   [&](size_t i) {
                     // Throws before recording, so only 0 to 3 are in the list.
                     if (i == 4) throw std::runtime_error("finish");
                     finished.push_back(i);
                   }),
               std::runtime_error);
  EXPECT_EQ(finished.size(), 4u);
}

TEST(OrderedJobsTest, NoJobsMeansNoCalls) {
  runOrderedJobs(
      0, 4, [](size_t) { FAIL(); }, [](size_t) { FAIL(); });
}

}  // namespace
