// FatalError is the one error type of the tool chain. A library operation that
// meets a condition which ends the program throws it, carrying the exact text
// to print, the console stream it goes to and the exit status. Each program's
// main catches it (see program_main.h), prints the text and exits, so library
// code never calls exit() and unit tests can check failures without a fork.
#ifndef BASE_FATAL_ERROR_H_
#define BASE_FATAL_ERROR_H_

#include <stdexcept>
#include <string>

enum class ConsoleStream { kStdout, kStderr };

class FatalError : public std::runtime_error {
 public:
  // `message` is printed exactly as given (include the trailing newline when
  // the message has one). `status` is the process exit status; -1 ends the
  // process with status 255.
  FatalError(ConsoleStream stream, std::string message, int status);

  const std::string& message() const { return message_; }
  ConsoleStream stream() const { return stream_; }
  int status() const { return status_; }

 private:
  ConsoleStream stream_;
  std::string message_;
  int status_;
};

// Shorthands for the two streams.
[[noreturn]] void failOnStdout(std::string message, int status);
[[noreturn]] void failOnStderr(std::string message, int status);

#endif  // BASE_FATAL_ERROR_H_
