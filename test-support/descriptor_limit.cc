/*
 * Changes the soft limit but keeps the hard one, so restoring needs no privilege.
 */
#include "test-support/descriptor_limit.h"

#include <algorithm>

namespace toolchain {

DescriptorLimit::DescriptorLimit(rlim_t soft) {
  getrlimit(RLIMIT_NOFILE, &saved_);
  rlimit changed = saved_;
  // setrlimit refuses a soft limit above the hard one: 4096 under 1024 becomes 1024.
  changed.rlim_cur = saved_.rlim_max == RLIM_INFINITY ? soft : std::min(soft, saved_.rlim_max);
  setrlimit(RLIMIT_NOFILE, &changed);
}

DescriptorLimit::~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

rlim_t DescriptorLimit::current() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

}  // namespace toolchain
