#include "concurrency/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace toolchain {

namespace {

// Squares 0..count-1 through a pipeline; consume records the order it sees
// the items in and throws at `throwAt` (or never).
struct SquaresRun {
  int count = 0;
  int failAt = -1;   // work throws for this item
  int throwAt = -1;  // consume throws at this item
  std::vector<long> consumed;
  std::vector<std::string> failures;

  void run(int jobs, size_t window) {
    std::vector<long> items(window);
    std::vector<long> results(window);
    int next = 0;
    OrderedPipeline pipeline;
    pipeline.produce = [&](size_t slot) {
      if (next == count) return false;
      items[slot] = next++;
      return true;
    };
    pipeline.work = [&](size_t slot, int worker) {
      EXPECT_GE(worker, 0);
      EXPECT_LT(worker, jobs);
      if (items[slot] == failAt) throw std::runtime_error("item " + std::to_string(failAt));
      results[slot] = items[slot] * items[slot];
    };
    pipeline.consume = [&](size_t slot, const std::exception_ptr& failure) {
      if (items[slot] == throwAt) throw std::runtime_error("stop");
      if (failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::runtime_error& error) {
          failures.emplace_back(error.what());
        }
        return;
      }
      consumed.push_back(results[slot]);
    };
    pipeline.run(jobs, window);
  }
};

TEST(OrderedPipelineTest, ConsumesInProductionOrderForEveryJobCount) {
  struct Case {
    int jobs;
    size_t window;
  };
  for (Case c : {Case{1, 1}, Case{1, 8}, Case{2, 1}, Case{2, 2}, Case{4, 3}, Case{7, 28}}) {
    SquaresRun run;
    run.count = 1000;
    run.run(c.jobs, c.window);
    ASSERT_EQ(run.consumed.size(), 1000u) << c.jobs;
    for (long i = 0; i < 1000; ++i) EXPECT_EQ(run.consumed[i], i * i);
  }
}

TEST(OrderedPipelineTest, EmptyStreamConsumesNothing) {
  SquaresRun run;
  run.run(4, 8);
  EXPECT_TRUE(run.consumed.empty());
}

TEST(OrderedPipelineTest, WorkFailureReachesConsumeAtItsPlace) {
  for (int jobs : {1, 3}) {
    SquaresRun run;
    run.count = 50;
    run.failAt = 20;
    run.run(jobs, 6);
    ASSERT_EQ(run.failures, std::vector<std::string>{"item 20"});
    ASSERT_EQ(run.consumed.size(), 49u);
    EXPECT_EQ(run.consumed[19], 19 * 19);
    EXPECT_EQ(run.consumed[20], 21 * 21);
  }
}

TEST(OrderedPipelineTest, ConsumeFailureStopsTheRunAfterTheItemsBeforeIt) {
  for (int jobs : {1, 5}) {
    SquaresRun run;
    run.count = 500;
    run.throwAt = 100;
    EXPECT_THROW(run.run(jobs, 16), std::runtime_error);
    EXPECT_EQ(run.consumed.size(), 100u);
  }
}

}  // namespace

}  // namespace toolchain
