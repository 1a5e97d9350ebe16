// TextHash hashes byte strings for the unordered containers of the tool chain.
// It accepts std::string and std::string_view alike (with std::equal_to<>),
// so a lookup by a view of a token's text needs no temporary string. The call
// is deliberately not noexcept: that keeps the containers storing each hash
// beside its key, so walking a bucket compares stored hashes instead of
// hashing every key it passes.
#ifndef BASE_TEXT_HASH_H_
#define BASE_TEXT_HASH_H_

#include <cstddef>
#include <functional>
#include <string_view>

namespace toolchain {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace toolchain

#endif  // BASE_TEXT_HASH_H_
