/*
 * Cuts a path after its last separator and rewrites each white-space byte, so "a/b c.txt" gives
 * "b_c.txt" and a path ending in the separator gives an empty name.
 */
#include "index-model/document_name.h"

#include "platform/path_separator.h"

namespace toolchain {

std::string documentName(std::string_view path) {
  size_t separator = path.rfind(kPathSeparator);
  std::string name(separator == std::string_view::npos ? path : path.substr(separator + 1));
  for (char& byte : name) {
    switch (byte) {
      case ' ':
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
        byte = '_';
        break;
      default:
        break;
    }
  }
  return name;
}

}  // namespace toolchain
