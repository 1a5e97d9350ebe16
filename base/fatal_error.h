// FatalError is the one error type of the tool chain: a condition which ends
// the program. Library code throws it carrying an ErrorStatus (failWith):
// the kind of the condition and its facts, no text. Program-level code (a
// command line, a driver) may throw it with a finished text instead: the
// exact message to print, the console stream it goes to and the exit status.
// Each program's main catches it (see program_main.h), words a status into
// its message (error-messages/), prints it and exits, so library code never
// calls exit() and unit tests can check failures without a fork.
// An error may also carry a detail: the text of a second line on standard
// error that says what failed and where (detail_line.h), printed after the
// message; and a kind (error_kind.h), which callers that handle a condition
// test instead of its message.
#ifndef BASE_FATAL_ERROR_H_
#define BASE_FATAL_ERROR_H_

#include <functional>
#include <stdexcept>
#include <string>

#include "base/error_kind.h"
#include "base/error_status.h"

namespace toolchain {

enum class ConsoleStream { kStdout, kStderr };

class FatalError : public std::runtime_error {
 public:
  // A worded error: `message` is printed exactly as given (include the
  // trailing newline when the message has one). `status` is the process exit
  // status; -1 ends the process with status 255.
  FatalError(ConsoleStream stream, std::string message, int status, std::string detail = "",
             ErrorKind kind = ErrorKind::kUnspecified);
  // An error not worded yet: the program words `errorStatus` before it is
  // printed. Until then the message is empty, the stream standard error and
  // the status 1.
  explicit FatalError(ErrorStatus errorStatus);

  const std::string& message() const { return message_; }
  ConsoleStream stream() const { return stream_; }
  int status() const { return status_; }
  // Without the program name and the newline; empty when there is none.
  const std::string& detail() const { return errorStatus_.detail; }
  ErrorKind kind() const { return errorStatus_.kind; }
  // The condition and its facts; for a worded error only kind and detail are
  // set.
  const ErrorStatus& errorStatus() const { return errorStatus_; }
  // False for an error thrown by failWith, until a program words it.
  bool worded() const { return worded_; }

  // The words of the message that an answer reporting the error shows (the
  // search page): without the "Error: " it starts with and its newline. Empty
  // when the program's table did not word the error.
  const std::string& reason() const { return reason_; }

  // The same error with the detail `detail` in place of its own.
  FatalError withDetail(std::string detail) const;
  // The same error with the reason `reason`.
  FatalError withReason(std::string reason) const;

 private:
  ConsoleStream stream_;
  std::string message_;
  int status_;
  ErrorStatus errorStatus_;
  bool worded_;
  std::string reason_;
};

// What a program words a status with: the worded error (message, stream,
// exit status, detail) of the status.
using StatusWording = std::function<FatalError(const ErrorStatus&)>;

// Throws the error of `errorStatus`, which the program words.
[[noreturn]] void failWith(ErrorStatus errorStatus);

// Shorthands for the two streams, for program-level code that words its own
// errors.
[[noreturn]] void failOnStdout(std::string message, int status, std::string detail = "");
[[noreturn]] void failOnStderr(std::string message, int status, std::string detail = "");

}  // namespace toolchain

#endif  // BASE_FATAL_ERROR_H_
