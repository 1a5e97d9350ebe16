#include "base/fatal_error.h"

#include <utility>

namespace toolchain {

FatalError::FatalError(ConsoleStream stream, std::string message, int status, std::string detail,
                       ErrorKind kind)
    : std::runtime_error(message),
      stream_(stream),
      message_(std::move(message)),
      status_(status),
      detail_(std::move(detail)),
      kind_(kind) {}

FatalError FatalError::withDetail(std::string detail) const {
  return FatalError(stream_, message_, status_, std::move(detail), kind_);
}

void failOnStdout(std::string message, int status, std::string detail) {
  throw FatalError(ConsoleStream::kStdout, std::move(message), status, std::move(detail));
}

void failOnStderr(std::string message, int status, std::string detail) {
  throw FatalError(ConsoleStream::kStderr, std::move(message), status, std::move(detail));
}

void failOnStderr(ErrorKind kind, std::string message, int status) {
  throw FatalError(ConsoleStream::kStderr, std::move(message), status, "", kind);
}

}  // namespace toolchain
