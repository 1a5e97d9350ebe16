#include "concurrency/ordered_jobs.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "concurrency/ordered_pipeline.h"

namespace toolchain {

void runOrderedJobs(size_t count, int jobs, size_t window, const std::function<void(size_t)>& job,
                    const std::function<void(size_t)>& finish) {
  window = std::max<size_t>(window, 1);
  std::vector<size_t> jobOfSlot(window);
  size_t next = 0;
  OrderedPipeline pipeline;
  pipeline.produce = [&](size_t slot) {
    if (next == count) return false;
    jobOfSlot[slot] = next++;
    return true;
  };
  pipeline.work = [&](size_t slot, int) { job(jobOfSlot[slot]); };
  pipeline.consume = [&](size_t slot, const std::exception_ptr& failure) {
    if (failure) std::rethrow_exception(failure);
    finish(jobOfSlot[slot]);
  };
  pipeline.run(std::max(jobs, 1), window);
}

}  // namespace toolchain
