// runProgramMain wraps a program's body: it runs `body`, and when a
// FatalError escapes, words it when a library threw it as a status, flushes
// what the program already wrote to standard output, prints the error's
// message on its stream (and its detail line on standard error) and returns
// its status.
// Console output throughout the tool chain goes through C stdio, so the order
// of lines on the console is the order in which they were produced.
#ifndef BASE_PROGRAM_MAIN_H_
#define BASE_PROGRAM_MAIN_H_

#include <functional>
#include <string_view>

#include "base/error_status.h"
#include "base/fatal_error.h"

namespace toolchain {

// Returns the exit status to hand back from main(): the body's result, or the
// status of the FatalError it threw, worded by `wording` when it carries a
// status. `programName` starts the detail lines (detail_line.h) of the run.
int runProgramMain(std::string_view programName, const std::function<int()>& body,
                   const StatusWording& wording);

}  // namespace toolchain

#endif  // BASE_PROGRAM_MAIN_H_
