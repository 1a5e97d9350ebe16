/*
 * Builds and throws errors in two forms. One carries a finished message, stream and exit status;
 * the other holds only an ErrorStatus and counts as unworded. The with functions return a changed
 * copy of either.
 */
#include "base/fatal_error.h"

#include <utility>

namespace toolchain {

// The base class is initialised first and copies `message`, so the later move into message_ leaves
// the text of what() intact.
FatalError::FatalError(ConsoleStream stream, std::string message, int status, std::string detail,
                       ErrorKind kind)
    : std::runtime_error(message),
      stream_(stream),
      message_(std::move(message)),
      status_(status),
      errorStatus_{.kind = kind, .detail = std::move(detail)},
      worded_(true) {}

// what() gets the detail, copied before `errorStatus` is moved from.
FatalError::FatalError(ErrorStatus errorStatus)
    : std::runtime_error(errorStatus.detail),
      stream_(ConsoleStream::kStderr),
      status_(1),
      errorStatus_(std::move(errorStatus)),
      worded_(false) {}

FatalError FatalError::withDetail(std::string detail) const {
  FatalError changed = *this;
  changed.errorStatus_.detail = std::move(detail);
  return changed;
}

FatalError FatalError::withReason(std::string reason) const {
  FatalError changed = *this;
  changed.reason_ = std::move(reason);
  return changed;
}

void failWith(ErrorStatus errorStatus) { throw FatalError(std::move(errorStatus)); }

void failOnStdout(std::string message, int status, std::string detail) {
  throw FatalError(ConsoleStream::kStdout, std::move(message), status, std::move(detail));
}

void failOnStderr(std::string message, int status, std::string detail) {
  throw FatalError(ConsoleStream::kStderr, std::move(message), status, std::move(detail));
}

}  // namespace toolchain
