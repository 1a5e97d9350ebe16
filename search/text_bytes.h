// Small byte-level helpers the search program's text handling shares: ASCII
// case folding and reading one UTF-8 sequence.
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

}  // namespace toolchain

#endif  // SEARCH_TEXT_BYTES_H_
