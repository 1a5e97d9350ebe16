/*
 * Runs a program's body and turns a FatalError or an exhausted memory into console text and an
 * exit status. Other exceptions pass through.
 */
#include "base/program_main.h"

#include <cstdio>
#include <exception>

#include "base/detail_line.h"
#include "base/fatal_error.h"

namespace toolchain {

int runProgramMain(std::string_view programName, const std::function<int()>& body,
                   const StatusWording& wording) {
  // Set before the body runs, so detail lines printed during it already carry the name.
  setDetailProgramName(programName);
  try {
    int status = body();
    std::fflush(stdout);
    return status;
  } catch (const FatalError& thrown) {
    const FatalError error = thrown.worded() ? thrown : wording(thrown.errorStatus());
    // Flushed first so that earlier output precedes the error text.
    std::fflush(stdout);
    std::FILE* stream = error.stream() == ConsoleStream::kStdout ? stdout : stderr;
    std::fwrite(error.message().data(), 1, error.message().size(), stream);
    std::fflush(stream);
    if (!error.detail().empty()) printDetailLine(error.detail());
    return error.status();
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("Error: out of memory\n", stderr);
    return 1;
  }
}

}  // namespace toolchain
