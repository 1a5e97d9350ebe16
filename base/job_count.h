// The --jobs option of tarnix and marlet: how many worker threads a run
// uses. Every output is the same for every count.
#ifndef BASE_JOB_COUNT_H_
#define BASE_JOB_COUNT_H_

#include <string_view>

// More workers than this are never started, whatever --jobs asks for.
inline constexpr int kMaxJobs = 256;

// The message of a --jobs option without a count after it.
inline constexpr char kJobsUsageError[] = "Error: --jobs needs a positive integer\n";

// N of "--jobs N": decimal digits only, at least 1; values beyond kMaxJobs
// count as kMaxJobs. 0 when `text` is not such a number.
int parseJobCount(std::string_view text);

// The count of a run: `requested` when positive, else `available` (the
// processors the process may use), at most kMaxJobs.
int jobCountOf(int requested, int available);

#endif  // BASE_JOB_COUNT_H_
