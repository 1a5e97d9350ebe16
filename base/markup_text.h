// escapeMarkup makes any bytes safe to place in the text or in a quoted
// attribute of an XML or HTML document: the SVG plots of `evaluate` and the
// pages of `search` put file names, query ids, queries and document text
// through it.
#ifndef BASE_MARKUP_TEXT_H_
#define BASE_MARKUP_TEXT_H_

#include <string>
#include <string_view>

namespace toolchain {

// `text` with &, <, >, " and ' written as entities, control bytes other than
// tab, newline and carriage return dropped (XML cannot hold them), the bidi
// controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069)
// dropped too (shown, they would reorder the text after them), and every
// byte that does not belong to a well-formed UTF-8 sequence written as
// U+FFFD, so the result is valid UTF-8 whatever the input's encoding was.
std::string escapeMarkup(std::string_view text);

}  // namespace toolchain

#endif  // BASE_MARKUP_TEXT_H_
