#include "concurrency/ordered_jobs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace toolchain {

namespace {

TEST(OrderedJobsTest, FinishesEveryJobInOrderForEveryThreadCount) {
  for (int jobs : {1, 2, 3, 8}) {
    std::vector<int> results(50, -1);
    std::vector<size_t> finished;
    runOrderedJobs(
        results.size(), jobs, 3, [&](size_t i) { results[i] = static_cast<int>(i * i); },
        [&](size_t i) {
          EXPECT_EQ(results[i], static_cast<int>(i * i));
          finished.push_back(i);
        });
    ASSERT_EQ(finished.size(), results.size()) << jobs;
    for (size_t i = 0; i < finished.size(); ++i) EXPECT_EQ(finished[i], i);
  }
}

TEST(OrderedJobsTest, TheFirstFailingJobInOrderStopsTheRunAfterTheJobsBeforeIt) {
  for (int jobs : {1, 4}) {
    std::vector<size_t> finished;
    try {
      runOrderedJobs(
          40, jobs, 4,
          [&](size_t i) {
            if (i == 7 || i == 9) throw std::runtime_error("job " + std::to_string(i));
          },
          [&](size_t i) { finished.push_back(i); });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "job 7");
    }
    EXPECT_EQ(finished, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6})) << jobs;
  }
}

}  // namespace

}  // namespace toolchain
