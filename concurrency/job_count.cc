#include "concurrency/job_count.h"

namespace toolchain {

int jobCountOf(int requested, int available) {
  int jobs = requested > 0 ? requested : available;
  if (jobs < 1) jobs = 1;
  return jobs > kMaxJobs ? kMaxJobs : jobs;
}

}  // namespace toolchain
