// Whether a console stream is a terminal, and how wide it is: the programs
// show live progress and summaries only on a terminal, so that logs, pipes
// and tests see exactly the specified bytes.
#ifndef PLATFORM_TERMINAL_H_
#define PLATFORM_TERMINAL_H_

#include <cstdio>

namespace toolchain {

// True when `stream` is open on a terminal.
bool isTerminal(std::FILE* stream);

// The terminal's width in columns; 80 when it cannot be told.
int terminalWidth(std::FILE* stream);

// True when `one` and `other` write to the same open file (one log taking
// both streams, `2>&1`).
bool sameOpenFile(std::FILE* one, std::FILE* other);

// `stream` when it is a terminal, else null: what a ProgressMeter draws on.
std::FILE* terminalOrNull(std::FILE* stream);

}  // namespace toolchain

#endif  // PLATFORM_TERMINAL_H_
