// runOrderedJobs runs numbered jobs 0 .. count-1 through an OrderedPipeline
// (ordered_pipeline.h): job(i) on any of `jobs` worker threads, finish(i) on
// the calling thread in ascending order, so work spread over threads is
// merged in the order one thread would merge it. At most `window` jobs are
// in flight (run or waiting for their finish), which bounds the memory their
// results hold. The first job in order that throws, or a finish that throws,
// stops the run and its exception passes to the caller; the jobs before it
// have been finished.
#ifndef BASE_ORDERED_JOBS_H_
#define BASE_ORDERED_JOBS_H_

#include <cstddef>
#include <functional>

namespace toolchain {

void runOrderedJobs(size_t count, int jobs, size_t window, const std::function<void(size_t)>& job,
                    const std::function<void(size_t)>& finish);

}  // namespace toolchain

#endif  // BASE_ORDERED_JOBS_H_
