// MarletOutcome is what one marlet run of an end-to-end test left behind: its
// exit status and console, and the content of each of its output files, so
// two runs can be compared as a whole.
#ifndef TEST_SUPPORT_MARLET_OUTCOME_H_
#define TEST_SUPPORT_MARLET_OUTCOME_H_

#include <string>

#include "test-support/test_support.h"

namespace toolchain {

// The files are empty when they were not written.
struct MarletOutcome {
  RunResult run;
  std::string vectors;  // trace/queryvectors/vector.001
  std::string names;    // trace/queryname.txt
  std::string counts;   // trace/queryvectors/query_matrix_count.txt
  std::string results;  // tovrin/trel-results.txt
};

}  // namespace toolchain

#endif  // TEST_SUPPORT_MARLET_OUTCOME_H_
