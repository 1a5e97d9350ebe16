/*
 * Asks the operating system about a console stream, treating a null stream as no terminal.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace toolchain {

bool isTerminal(std::FILE* stream) { return stream != nullptr && ::isatty(::fileno(stream)) == 1; }

int terminalWidth(std::FILE* stream) {
  struct winsize size;
  // A terminal can report 0 columns, which also falls back to 80.
  if (stream != nullptr && ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

std::FILE* terminalOrNull(std::FILE* stream) { return isTerminal(stream) ? stream : nullptr; }

}  // namespace toolchain
