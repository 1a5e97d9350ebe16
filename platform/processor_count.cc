/*
 * Counts usable processors from the scheduler's affinity mask, else from the hardware's count, and
 * settles for 1.
 */
#include "platform/processor_count.h"

#include <sched.h>

#include <thread>

namespace toolchain {

int availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

}  // namespace toolchain
