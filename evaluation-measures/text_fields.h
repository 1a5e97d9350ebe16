// Helpers for the white-space separated text files of retrieval experiments
// (TREC run and judgement files, the Cranfield judgements): splitting a line
// into fields and checking that a field holds a plain decimal number before
// it is read (splitFields, base/white_space.h; isDecimalInteger and
// isDecimalReal, base/number_parse.h).
#ifndef EVALUATION_TEXT_FIELDS_H_
#define EVALUATION_TEXT_FIELDS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_parse.h"
#include "base/white_space.h"

namespace toolchain {

// Calls `handle` with the fields and the line number (from 1) of every line of
// the file at `path` ("-": standard input, read to its end) that holds at least one field; blank
// lines are skipped but counted. A file that cannot be opened ends the run: "Error: cannot open
// '<path>'" on standard error, status 1. The fields are valid during the call.
using FieldLineHandler = std::function<void(const std::vector<std::string_view>& fields, long)>;
void readFieldLines(const std::string& path, const FieldLineHandler& handle);

// Ends the run for a line that does not have the form of its file: "Error:
// <path>:<line>: malformed <kind> line" on standard error, status 1.
[[noreturn]] void failMalformedLine(const std::string& path, long lineNumber,
                                    std::string_view kind);

}  // namespace toolchain

#endif  // EVALUATION_TEXT_FIELDS_H_
