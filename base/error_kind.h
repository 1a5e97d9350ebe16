// ErrorKind says what kind of condition a FatalError reports, so that a
// caller that handles one kind itself (adds advice to it, goes another way)
// tells it by its kind, never by the words of its message. An error a caller
// only passes on to the program's main is of no particular kind.
#ifndef BASE_ERROR_KIND_H_
#define BASE_ERROR_KIND_H_

namespace toolchain {

enum class ErrorKind {
  kUnspecified,      // no caller handles it: the message says it all
  kCapacity,         // beyond one document index: its 30011 slots, its 100-byte names
  kNoStopwordTable,  // the working folder's hashed stopword table cannot be opened
};

}  // namespace toolchain

#endif  // BASE_ERROR_KIND_H_
