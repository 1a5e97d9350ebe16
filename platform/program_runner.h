// Starting another program of the tool chain. The program is started
// directly with an argument vector, never through a shell, so no argument can
// be taken as a command.
#ifndef PLATFORM_PROGRAM_RUNNER_H_
#define PLATFORM_PROGRAM_RUNNER_H_

#include <string>
#include <vector>

namespace toolchain {

// The process id of the running program.
int currentProcessId();

// True when a process with id `pid` (> 0) is running (possibly one that was
// given the id after the process it once named ended); false when none is.
bool processIsRunning(int pid);

// Directory that holds the running executable, without a trailing
// separator; empty when it cannot be found.
std::string executableDirectory();

// Finds the program `name`: first beside the running executable, then on
// PATH. Returns its path, or an empty string when it is nowhere.
std::string findProgram(const std::string& name);

// Runs `program` with the arguments `arguments` (argv[0] is `program`),
// inheriting the working directory and console, and waits for it. Returns its
// exit status, or -1 when it could not be started or did not exit normally.
// With `errors` the program's standard error is kept there (its first 64 KiB)
// instead of reaching the console, so the caller can place it.
int runProgram(const std::string& program, const std::vector<std::string>& arguments,
               std::string* errors = nullptr);

}  // namespace toolchain

#endif  // PLATFORM_PROGRAM_RUNNER_H_
