// The words of the tool chain's errors: each program's main runs its body
// through runWordedProgram, which turns the ErrorStatus a library threw
// (base/error_status.h) into the exact message, console stream and exit
// status its users read. The table is shared by every program: a message
// that names the program running takes its name.
#ifndef ERROR_MESSAGES_ERROR_MESSAGES_H_
#define ERROR_MESSAGES_ERROR_MESSAGES_H_

#include <functional>
#include <string_view>

#include "base/error_status.h"
#include "base/fatal_error.h"

namespace toolchain {

// The worded error of `status` for the program `program` ("tarnix"): its
// message, stream, exit status and detail line. A status of kind
// kUnspecified has no words of its own: its message is empty, its detail
// line the status's detail, its exit status 1.
FatalError wordedError(std::string_view program, const ErrorStatus& status);

// `error` itself when it is worded, else the worded error of its status.
FatalError wordedError(std::string_view program, const FatalError& error);

// runProgramMain (base/program_main.h) with this table: returns the exit
// status to hand back from main().
int runWordedProgram(std::string_view program, const std::function<int()>& body);

}  // namespace toolchain

#endif  // ERROR_MESSAGES_ERROR_MESSAGES_H_
