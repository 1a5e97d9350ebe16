// Small byte-level helpers the search program's text handling shares: ASCII
// case folding, reading one UTF-8 sequence, the bidi controls.
#ifndef SEARCH_TEXT_BYTES_H_
#define SEARCH_TEXT_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace toolchain {

// `text` with the ASCII letters A-Z in lower case, other bytes as they are.
std::string asciiLowerCase(std::string_view text);

// The length of the well-formed UTF-8 sequence of a character from U+0080
// up at the front of `text` (not overlong, no surrogate, at most U+10FFFF),
// with its code point in `codePoint`; 0 when the front is none.
size_t utf8SequenceLength(std::string_view text, uint32_t& codePoint);

// True for the code points that change the direction text is shown in: the
// marks U+061C, U+200E and U+200F, the embeddings and overrides U+202A to
// U+202E and the isolates U+2066 to U+2069. Shown raw, they reorder what
// follows them (a name or a snippet could show other than it is), so the
// outputs treat them as control characters.
bool isBidiControl(uint32_t codePoint);

// The length of the UTF-8 sequence of a bidi control at the front of
// `text`, or 0.
size_t bidiControlLength(std::string_view text);

}  // namespace toolchain

#endif  // SEARCH_TEXT_BYTES_H_
