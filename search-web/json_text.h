// Text as a JSON string (RFC 8259), for the answers of search --json and
// of the server's /api/search.
#ifndef SEARCH_JSON_TEXT_H_
#define SEARCH_JSON_TEXT_H_

#include <string>
#include <string_view>

namespace toolchain {

// Appends `text` to `out` as a JSON string, quotes included: '"' and '\'
// escaped, control bytes as \n, \t, \r, \b, \f or \u00XX, the bidi
// controls (text_bytes.h) as \uXXXX, and bytes that
// are no part of a well-formed UTF-8 sequence as U+FFFD, so that the result
// is always valid JSON.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace toolchain

#endif  // SEARCH_JSON_TEXT_H_
