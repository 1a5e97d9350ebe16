// BackgroundProgram runs a program of the tool chain beside a test, for
// servers the test talks to: it starts the program, hands over the lines it
// writes to standard output as they come, and stops it (SIGTERM, then
// SIGKILL) when asked or when the object goes away.
#ifndef TEST_SUPPORT_BACKGROUND_PROGRAM_H_
#define TEST_SUPPORT_BACKGROUND_PROGRAM_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace toolchain {

class BackgroundProgram {
 public:
  // Starts `program` (a full path) with `arguments` in `workingDirectory`,
  // standard input empty and standard error discarded.
  BackgroundProgram(const std::string& workingDirectory, const std::string& program,
                    const std::vector<std::string>& arguments);
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  ~BackgroundProgram();

  // The next line of standard output without its newline, waiting at most
  // `timeoutMs` milliseconds; empty when none came in time or the program
  // ended.
  std::string readLine(int timeoutMs);

  // Stops the program and returns its exit status (-1 when a signal ended
  // it, as it does for SIGTERM by default).
  int stop();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
  int status_ = -1;
};

}  // namespace toolchain

#endif  // TEST_SUPPORT_BACKGROUND_PROGRAM_H_
