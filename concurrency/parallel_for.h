// parallelFor runs body(0), body(1), ..., body(count - 1) on up to `jobs`
// threads (the calling thread among them) and returns when all are done.
// The calls may run in any order and at the same time, so each must touch
// only what is its own; callers that need an order merge the results
// afterwards. With one job, or one call, everything runs on the calling
// thread in index order. The first exception a call throws is passed on
// once every thread has stopped; calls not yet started are then skipped.
#ifndef BASE_PARALLEL_FOR_H_
#define BASE_PARALLEL_FOR_H_

#include <cstddef>
#include <functional>

namespace toolchain {

void parallelFor(int jobs, size_t count, const std::function<void(size_t index)>& body);

}  // namespace toolchain

#endif  // BASE_PARALLEL_FOR_H_
