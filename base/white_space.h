// isWhiteSpace is the one white-space test of the tool chain: the six bytes
// the C locale calls space (blank, tab, newline, vertical tab, form feed,
// carriage return). Word lists, number fields and text fields all split at
// these bytes and no others.
#ifndef BASE_WHITE_SPACE_H_
#define BASE_WHITE_SPACE_H_

#include <string_view>
#include <vector>

namespace toolchain {

// True for ' ', '\t', '\n', '\v', '\f' and '\r'; false for every other byte.
constexpr bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Replaces `fields` with the maximal runs of non-blank bytes of `line`. The
// views point into `line`, which must outlive them.
inline void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isWhiteSpace(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !isWhiteSpace(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
}

}  // namespace toolchain

#endif  // BASE_WHITE_SPACE_H_
