// fusedRunText fuses runs held in memory with the fusion library
// (fusion/run_fusion.h), for the Python package: the text the fuse program
// writes for the same run files and options.
#ifndef PYTHON_FUSED_RUN_H_
#define PYTHON_FUSED_RUN_H_

#include <optional>
#include <string>
#include <vector>

#include "python/run_evaluation.h"

namespace toolchain {

// The TREC run text of `runs` (each its lines in file order) fused by the
// method named `method` ("rrf", "combsum", "combmnz"), with rrf's constant
// `rrfK` (none: 60), the first `depth` documents of each ranking, and the
// tag `tag` (none: the method's name). Throws FatalError with fuse's
// messages: "Error: --method takes rrf, combsum or combmnz, not '<m>'\n",
// "Error: --rrf-k is for --method rrf\n", "Error: --rrf-k needs a number of
// at least 0\n", "Error: --depth needs a whole number from 1 to
// 1000000000\n", "Error: --run-tag takes one word, not '<tag>'\n".
std::string fusedRunText(const std::vector<std::vector<RunEntry>>& runs, const std::string& method,
                         std::optional<double> rrfK, int64_t depth,
                         const std::optional<std::string>& tag);

}  // namespace toolchain

#endif  // PYTHON_FUSED_RUN_H_
