// The path separator of the platform: every path above the platform layer is
// a plain byte string whose parts are joined with this one byte.
#ifndef PLATFORM_PATH_SEPARATOR_H_
#define PLATFORM_PATH_SEPARATOR_H_
namespace toolchain {

// The byte that joins a directory and an entry name.
inline constexpr char kPathSeparator = '/';

}  // namespace toolchain

#endif  // PLATFORM_PATH_SEPARATOR_H_
