/*
 * Asks the operating system about the descriptor behind a C stream; a null stream gets false, null
 * or the default width.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolchain {

bool isTerminal(std::FILE* stream) { return stream != nullptr && ::isatty(::fileno(stream)) == 1; }

int terminalWidth(std::FILE* stream) {
  struct winsize size;
  // A terminal may report 0 columns, which counts as unknown and yields 80.
  if (stream != nullptr && ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

bool sameOpenFile(std::FILE* one, std::FILE* other) {
  struct stat first;
  struct stat second;
  // An inode number is unique only within its device, so both must match.
  return one != nullptr && other != nullptr && ::fstat(::fileno(one), &first) == 0 &&
         ::fstat(::fileno(other), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::FILE* terminalOrNull(std::FILE* stream) { return isTerminal(stream) ? stream : nullptr; }

}  // namespace toolchain
