/*
 * Builds the error that ends a program and throws it for either console stream.
 */
#include "base/fatal_error.h"

#include <utility>

namespace toolchain {

// The base class is initialised before the members, so it copies `message` before message_ takes
// it over.
FatalError::FatalError(ConsoleStream stream, std::string message, int status, std::string detail)
    : std::runtime_error(message),
      stream_(stream),
      message_(std::move(message)),
      status_(status),
      detail_(std::move(detail)) {}

void failOnStdout(std::string message, int status, std::string detail) {
  throw FatalError(ConsoleStream::kStdout, std::move(message), status, std::move(detail));
}

void failOnStderr(std::string message, int status, std::string detail) {
  throw FatalError(ConsoleStream::kStderr, std::move(message), status, std::move(detail));
}

}  // namespace toolchain
