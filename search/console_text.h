// Text for a terminal: document names and snippets come from the files
// indexed, and a byte sequence in them must not act on the terminal that
// shows them (clear it, move the cursor, set its title).
#ifndef SEARCH_CONSOLE_TEXT_H_
#define SEARCH_CONSOLE_TEXT_H_

#include <string>
#include <string_view>

namespace toolchain {

// `text` with control bytes (below 0x20 and 0x7F), the C1 controls U+0080
// to U+009F, the bidi controls (text_bytes.h; byte by byte) and bytes that
// are no part of a well-formed UTF-8 sequence written as a backslash and
// three octal digits ("\033"), as `ls -b` writes them; the rest as it is.
std::string escapeControlBytes(std::string_view text);

}  // namespace toolchain

#endif  // SEARCH_CONSOLE_TEXT_H_
