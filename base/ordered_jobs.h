// runOrderedJobs runs jobs 0 .. count-1 on up to `threads` threads and hands
// each finished job to `finish` in ascending order on the calling thread, so
// work spread over threads is merged in the order one thread would have
// merged it. Jobs are started in ascending order, and at most 2 * threads
// jobs run or wait for their finish at any time, which bounds the memory the
// unfinished results hold.
//
// A job that throws stops the run: no job with a higher number is started,
// the jobs already running are waited for, the jobs below it are still
// finished in order, and then the exception of the lowest-numbered failing
// job is rethrown (the one a single thread would have met first). An
// exception thrown by `finish` stops the run the same way.
#ifndef BASE_ORDERED_JOBS_H_
#define BASE_ORDERED_JOBS_H_

#include <cstddef>
#include <functional>

// `job(i)` may run on any thread and must not touch what another job or
// `finish` touches; `finish(i)` runs on the calling thread after job i and
// after finish(i - 1). threads < 2 runs everything on the calling thread.
void runOrderedJobs(size_t count, int threads, const std::function<void(size_t)>& job,
                    const std::function<void(size_t)>& finish);

#endif  // BASE_ORDERED_JOBS_H_
