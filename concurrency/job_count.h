// The --jobs option of tarnix, marlet and search: how many worker threads a
// run uses. Every output is the same for every count.
#ifndef BASE_JOB_COUNT_H_
#define BASE_JOB_COUNT_H_

#include "base/option_number.h"

namespace toolchain {

// More workers than this are never started.
inline constexpr int kMaxJobs = 1024;

// The counts "--jobs N" takes.
inline constexpr WholeRange kJobsRange{1, kMaxJobs};

// The message of tarnix's and marlet's --jobs without such a count after it.
inline constexpr char kJobsUsageError[] = "Error: --jobs needs a positive integer\n";

// The count of a run: `requested` when positive, else `available` (the
// processors the process may use), at most kMaxJobs.
int jobCountOf(int requested, int available);

}  // namespace toolchain

#endif  // BASE_JOB_COUNT_H_
