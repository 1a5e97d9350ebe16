// Test helper: checks that an operation ends the program with one exact
// FatalError (message, console stream and exit status), as the program's
// main words it.
#ifndef TEST_SUPPORT_FATAL_CAPTURE_H_
#define TEST_SUPPORT_FATAL_CAPTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "error-messages/error_messages.h"

namespace toolchain {

// The message of `error` as the program's main prints it: a status is worded
// for the program named by setDetailProgramName.
inline std::string wordedMessage(const FatalError& error) {
  return wordedError(detailProgramName(), error).message();
}

// Runs `operation` and expects it to throw a FatalError with exactly
// `message`, `stream` and `status`.
template <typename Operation>
void expectFatal(Operation operation, ConsoleStream stream, const std::string& message,
                 int status) {
  try {
    operation();
  } catch (const FatalError& thrown) {
    const FatalError error = wordedError(detailProgramName(), thrown);
    EXPECT_EQ(error.message(), message);
    EXPECT_EQ(error.stream(), stream);
    EXPECT_EQ(error.status(), status);
    return;
  }
  ADD_FAILURE() << "expected the fatal error " << message;
}

// Runs `operation` and expects it to throw a FatalError of kind `kind`.
template <typename Operation>
void expectFatalKind(Operation operation, ErrorKind kind) {
  try {
    operation();
  } catch (const FatalError& error) {
    EXPECT_EQ(error.kind(), kind) << wordedError(detailProgramName(), error).message();
    return;
  }
  ADD_FAILURE() << "expected a fatal error";
}

}  // namespace toolchain

#endif  // TEST_SUPPORT_FATAL_CAPTURE_H_
