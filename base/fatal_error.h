// FatalError is the one error type of the tool chain. A library operation that
// meets a condition which ends the program throws it, carrying the exact text
// to print, the console stream it goes to and the exit status. Each program's
// main catches it (see program_main.h), prints the text and exits, so library
// code never calls exit() and unit tests can check failures without a fork.
// An error may also carry a detail: the text of a second line on standard
// error that says what failed and where (detail_line.h), printed after the
// message; and a kind (error_kind.h), which callers that handle a condition
// test instead of its message.
#ifndef BASE_FATAL_ERROR_H_
#define BASE_FATAL_ERROR_H_

#include <stdexcept>
#include <string>

#include "base/error_kind.h"

namespace toolchain {

enum class ConsoleStream { kStdout, kStderr };

class FatalError : public std::runtime_error {
 public:
  // `message` is printed exactly as given (include the trailing newline when
  // the message has one). `status` is the process exit status; -1 ends the
  // process with status 255.
  FatalError(ConsoleStream stream, std::string message, int status, std::string detail = "",
             ErrorKind kind = ErrorKind::kUnspecified);

  const std::string& message() const { return message_; }
  ConsoleStream stream() const { return stream_; }
  int status() const { return status_; }
  // Without the program name and the newline; empty when there is none.
  const std::string& detail() const { return detail_; }
  ErrorKind kind() const { return kind_; }

  // The same error with the detail `detail` in place of its own.
  FatalError withDetail(std::string detail) const;

 private:
  ConsoleStream stream_;
  std::string message_;
  int status_;
  std::string detail_;
  ErrorKind kind_;
};

// Shorthands for the two streams.
[[noreturn]] void failOnStdout(std::string message, int status, std::string detail = "");
[[noreturn]] void failOnStderr(std::string message, int status, std::string detail = "");
// An error of kind `kind` on standard error, without a detail.
[[noreturn]] void failOnStderr(ErrorKind kind, std::string message, int status);

}  // namespace toolchain

#endif  // BASE_FATAL_ERROR_H_
