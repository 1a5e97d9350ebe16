// Detail lines: the second line on standard error that says what failed and
// where ("tarnix: cannot read directory 'docs': No such file or directory"),
// printed after a message whose text is fixed. Each program names itself
// once at start (runProgramMain does it), so library code can print detail
// lines without knowing which program it runs in.
#ifndef BASE_DETAIL_LINE_H_
#define BASE_DETAIL_LINE_H_

#include <string>
#include <string_view>

namespace toolchain {

class ProgressMeter;

// Sets the name detail lines start with; "" until set.
void setDetailProgramName(std::string_view name);
// The name set last ("" until set), for messages that start with it.
const std::string& detailProgramName();

// Flushes standard output (so the detail follows the message it explains)
// and prints "<program>: <text>\n" on standard error. While a pass runs, its
// meter is `liveLine`, whose line is erased first so that the detail starts
// on a clean line; null when no meter draws.
void printDetailLine(std::string_view text, ProgressMeter* liveLine = nullptr);

// The code File sets in errno for an input that must be a regular file and is
// not (a FIFO, a socket, a device); errorText gives "Not a regular file".
// No errno value of the system has it.
inline constexpr int kNotRegularFileCode = -2;

// The system's text for the errno code `code` ("No such file or directory").
std::string errorText(int code);

// "<what> '<path>': <reason of code>", the usual detail of a file that
// failed: failureDetail("cannot open", "x", ENOENT) is "cannot open 'x': No
// such file or directory".
std::string failureDetail(std::string_view what, std::string_view path, int code);

}  // namespace toolchain

#endif  // BASE_DETAIL_LINE_H_
