#include "concurrency/ordered_pipeline.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace toolchain {

namespace {

enum class SlotState { kFree, kProduced, kWorked };

// What the calling thread and the workers share, guarded by `mutex`.
struct Shared {
  std::mutex mutex;
  std::condition_variable workReady;  // a produced item waits, or stop
  std::condition_variable itemDone;   // an item's work finished
  std::vector<SlotState> states;
  std::vector<std::exception_ptr> failures;
  uint64_t produced = 0;  // items produced so far
  uint64_t taken = 0;     // items handed to a worker so far
  bool stop = false;
};

void workLoop(const OrderedPipeline& stages, Shared& shared, size_t window, int worker) {
  std::unique_lock<std::mutex> lock(shared.mutex);
  for (;;) {
    shared.workReady.wait(lock, [&] { return shared.stop || shared.taken < shared.produced; });
    if (shared.stop) return;
    const size_t slot = static_cast<size_t>(shared.taken++ % window);
    lock.unlock();
    std::exception_ptr failure;
    try {
      stages.work(slot, worker);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    shared.failures[slot] = failure;
    shared.states[slot] = SlotState::kWorked;
    shared.itemDone.notify_one();
  }
}

// Stops and joins the workers however the calling thread leaves the run.
class WorkerGroup {
 public:
  explicit WorkerGroup(Shared& shared) : shared_(shared) {}
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;
  ~WorkerGroup() {
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.stop = true;
    }
    shared_.workReady.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  void start(std::thread thread) { threads_.push_back(std::move(thread)); }

 private:
  Shared& shared_;
  std::vector<std::thread> threads_;
};

void runInline(const OrderedPipeline& stages) {
  while (stages.produce(0)) {
    std::exception_ptr failure;
    try {
      stages.work(0, 0);
    } catch (...) {
      failure = std::current_exception();
    }
    stages.consume(0, failure);
  }
}

}  // namespace

void OrderedPipeline::run(int jobs, size_t window) const {
  if (jobs <= 1 || window <= 1) {
    runInline(*this);
    return;
  }
  Shared shared;
  shared.states.assign(window, SlotState::kFree);
  shared.failures.assign(window, nullptr);
  WorkerGroup workers(shared);
  for (int worker = 0; worker < jobs; ++worker) {
    workers.start(std::thread(workLoop, std::cref(*this), std::ref(shared), window, worker));
  }

  uint64_t consumed = 0;
  bool ended = false;
  for (;;) {
    // Keep the window full: a slot is free once its item was consumed.
    while (!ended && shared.produced - consumed < window) {
      const size_t slot = static_cast<size_t>(shared.produced % window);
      if (!produce(slot)) {
        ended = true;
        break;
      }
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.states[slot] = SlotState::kProduced;
        ++shared.produced;
      }
      shared.workReady.notify_one();
    }
    if (consumed == shared.produced) return;
    const size_t slot = static_cast<size_t>(consumed % window);
    std::exception_ptr failure;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      shared.itemDone.wait(lock, [&] { return shared.states[slot] == SlotState::kWorked; });
      failure = shared.failures[slot];
      shared.failures[slot] = nullptr;
    }
    consume(slot, failure);
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.states[slot] = SlotState::kFree;
    }
    ++consumed;
  }
}

}  // namespace toolchain
