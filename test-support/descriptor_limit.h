// DescriptorLimit sets this process's soft limit of open descriptors
// (RLIMIT_NOFILE) for as long as it lives, for tests that open many
// connections or that run out of descriptors on purpose; programs started
// meanwhile inherit the limit.
#ifndef TEST_SUPPORT_DESCRIPTOR_LIMIT_H_
#define TEST_SUPPORT_DESCRIPTOR_LIMIT_H_

#include <sys/resource.h>

namespace toolchain {

class DescriptorLimit {
 public:
  // Sets the soft limit to `soft`, or to the hard limit when that is lower;
  // the old limit comes back with the object's end.
  explicit DescriptorLimit(rlim_t soft);
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  ~DescriptorLimit();

  // The soft limit in force.
  static rlim_t current();

 private:
  rlimit saved_{};
};

}  // namespace toolchain

#endif  // TEST_SUPPORT_DESCRIPTOR_LIMIT_H_
