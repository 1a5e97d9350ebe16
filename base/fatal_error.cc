#include "base/fatal_error.h"

#include <utility>

FatalError::FatalError(ConsoleStream stream, std::string message, int status)
    : std::runtime_error(message), stream_(stream), message_(std::move(message)), status_(status) {}

void failOnStdout(std::string message, int status) {
  throw FatalError(ConsoleStream::kStdout, std::move(message), status);
}

void failOnStderr(std::string message, int status) {
  throw FatalError(ConsoleStream::kStderr, std::move(message), status);
}
