/*
 * Threads draw indices from one shared atomic counter until it runs out or a call fails, so slow
 * calls don't hold up a fixed share.
 */
#include "concurrency/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace toolchain {

void parallelFor(int jobs, size_t count, const std::function<void(size_t index)>& body) {
  // 8 jobs and 3 calls give 3 threads; zero or negative jobs count as 1.
  const size_t threads = std::min(static_cast<size_t>(jobs > 1 ? jobs : 1), count);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) body(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto run = [&] {
    for (;;) {
      if (failed.load()) return;
      const size_t index = next.fetch_add(1);
      if (index >= count) return;
      try {
        body(index);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = std::current_exception();
        failed.store(true);
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
  run();
  for (std::thread& helper : helpers) helper.join();
  // The joins order every helper's write to `failure` before this read, so it needs no lock.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace toolchain
