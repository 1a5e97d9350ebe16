// How many processors this process may run on.
#ifndef PLATFORM_PROCESSOR_COUNT_H_
#define PLATFORM_PROCESSOR_COUNT_H_
namespace toolchain {

// The number of processors in this process's affinity mask (what taskset or
// a container limits it to); at least 1.
int availableProcessors();

}  // namespace toolchain

#endif  // PLATFORM_PROCESSOR_COUNT_H_
