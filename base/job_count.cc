/*
 * Turns decimal text into a worker count capped at kMaxJobs.
 */
#include "base/job_count.h"

int parseJobCount(std::string_view text) {
  if (text.empty()) return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Held at 257, the value reaches at most 2579 next round, so it never overflows.
    if (value > kMaxJobs) value = kMaxJobs + 1;
  }
  return value > kMaxJobs ? kMaxJobs : value;
}

int jobCountOf(int requested, int available) {
  int jobs = requested > 0 ? requested : available;
  if (jobs < 1) jobs = 1;
  return jobs > kMaxJobs ? kMaxJobs : jobs;
}
