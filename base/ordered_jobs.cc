#include "base/ordered_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the workers and the calling thread share, under `mutex`.
struct JobBoard {
  std::mutex mutex;
  std::condition_variable changed;
  size_t nextJob = 0;       // lowest job not started
  size_t finished = 0;      // jobs handed to finish
  size_t stopAt;            // no job from this number on is started
  size_t window;            // jobs started but not finished, at most
  std::vector<char> done;   // per job: ran (or failed)
  std::vector<std::exception_ptr> errors;
};

void work(JobBoard& board, const std::function<void(size_t)>& job) {
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(board.mutex);
      board.changed.wait(lock, [&] {
        return board.nextJob >= board.stopAt || board.nextJob < board.finished + board.window;
      });
      if (board.nextJob >= board.stopAt) return;
      index = board.nextJob++;
    }
    std::exception_ptr error;
    try {
      job(index);
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(board.mutex);
      board.done[index] = 1;
      if (error) {
        board.errors[index] = error;
        board.stopAt = std::min(board.stopAt, index + 1);
      }
    }
    board.changed.notify_all();
  }
}

}  // namespace

void runOrderedJobs(size_t count, int threads, const std::function<void(size_t)>& job,
                    const std::function<void(size_t)>& finish) {
  if (threads < 2 || count < 2) {
    for (size_t i = 0; i < count; ++i) {
      job(i);
      finish(i);
    }
    return;
  }
  JobBoard board;
  board.stopAt = count;
  board.window = 2 * static_cast<size_t>(threads);
  board.done.assign(count, 0);
  board.errors.assign(count, nullptr);
  std::vector<std::thread> workers;
  const size_t workerCount = std::min(count, static_cast<size_t>(threads));
  for (size_t i = 0; i < workerCount; ++i) {
    workers.emplace_back([&] { work(board, job); });
  }
  std::exception_ptr failure;
  for (size_t i = 0; i < count && !failure; ++i) {
    {
      std::unique_lock<std::mutex> lock(board.mutex);
      board.changed.wait(lock, [&] { return board.done[i] != 0 || i >= board.stopAt; });
      if (i >= board.stopAt) break;
      if (board.errors[i]) {
        failure = board.errors[i];
        break;
      }
    }
    try {
      finish(i);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(board.mutex);
      board.finished = i + 1;
      if (failure) board.stopAt = std::min(board.stopAt, i + 1);
    }
    board.changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(board.mutex);
    board.stopAt = 0;
  }
  board.changed.notify_all();
  for (std::thread& worker : workers) worker.join();
  if (!failure) {
    // A job below the first unfinished one failed after the loop stopped
    // waiting for it: the lowest failure wins.
    for (size_t i = 0; i < count; ++i) {
      if (board.errors[i]) {
        failure = board.errors[i];
        break;
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}
