// isWhiteSpace is the one white-space test of the tool chain: the six bytes
// the C locale calls space (blank, tab, newline, vertical tab, form feed,
// carriage return). Word lists, number fields and text fields all split at
// these bytes and no others.
#ifndef BASE_WHITE_SPACE_H_
#define BASE_WHITE_SPACE_H_
namespace toolchain {

// True for ' ', '\t', '\n', '\v', '\f' and '\r'; false for every other byte.
constexpr bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace toolchain

#endif  // BASE_WHITE_SPACE_H_
