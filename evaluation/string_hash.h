// StringHash lets hash maps keyed by std::string be searched with a
// std::string_view, so fields split from a line are looked up without making
// a string of each. Use it with std::equal_to<> as the key comparison.
#ifndef EVALUATION_STRING_HASH_H_
#define EVALUATION_STRING_HASH_H_

#include <cstddef>
#include <functional>
#include <string_view>

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

#endif  // EVALUATION_STRING_HASH_H_
