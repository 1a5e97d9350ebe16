/*
 * Builds the closing line of a build from the counters in BuildSummary and writes it to standard
 * error; line() only formats, print() deals with the streams.
 */
#include "index-build/build_summary.h"

#include <cstdio>

#include "platform/terminal.h"

namespace toolchain {

namespace {

std::string oneDecimal(double value) {
  // The first call only measures: 11.84 gives "11.8", size 4. The second also writes a terminator,
  // hence size + 1.
  const int size = std::snprintf(nullptr, 0, "%.1f", value);
  std::string text(static_cast<size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.1f", value);
  return text;
}

}  // namespace

std::string BuildSummary::line() const {
  std::string text = "tarnix: " + std::to_string(documents) + " documents, " +
                     oneDecimal(static_cast<double>(bytesRead) / 1e6) + " MB";
  if (compressedBytesRead > 0) {
    text += " (" + oneDecimal(static_cast<double>(compressedBytesRead) / 1e6) + " MB compressed)";
  }
  text += ", " + std::to_string(terms) + " terms";
  if (showSeconds) text += ", " + oneDecimal(seconds) + " s";
  return text + "; " + where + "\n";
}

void BuildSummary::print() const {
  std::fflush(stdout);
  const bool lineOpen = counterShown && !isTerminal(stdout) && sameOpenFile(stdout, stderr);
  std::fputs(((lineOpen ? "\n" : "") + line()).c_str(), stderr);
}

}  // namespace toolchain
