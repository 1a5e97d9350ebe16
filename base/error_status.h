// ErrorStatus is what a library reports when it meets a condition that ends
// the program: what went wrong (its kind) and the facts that belong to it
// (the file, the errno of the failed call, the line, the offending value),
// never a finished text. Each program words it (error-messages/) into the
// message, stream and exit status its users see; a caller that handles a
// condition itself tests the kind.
#ifndef BASE_ERROR_STATUS_H_
#define BASE_ERROR_STATUS_H_

#include <cstdint>
#include <string>

#include "base/error_kind.h"

namespace toolchain {

struct ErrorStatus {
  ErrorKind kind = ErrorKind::kUnspecified;
  // The file or folder the condition is about; "" when none.
  std::string path = "";
  // The errno code of the call that failed (a write's code decides the exit
  // status: a full disk is 1); 0 when no call failed.
  int errorNumber = 0;
  // The text of the detail line that says where and why, without the
  // program name; "" when there is none.
  std::string detail = "";
  // The line of `path` the condition is on; 0 when none.
  int64_t line = 0;
  // The offending value (an option's word, a record id, a reason), when the
  // kind needs one.
  std::string value = "";
  // A second name the kind needs (an option, a program, a file kind).
  std::string name = "";
  // A second value the kind needs (what was expected).
  std::string other = "";
  // Numbers the kind needs (a shard, a port; a limit).
  int64_t count = 0;
  int64_t limit = 0;
  // The range of a refused real number: `low` to `high` (infinity: no upper
  // bound).
  double low = 0.0;
  double high = 0.0;
};

}  // namespace toolchain

#endif  // BASE_ERROR_STATUS_H_
