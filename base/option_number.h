// The numbers of command-line options and of the search page's parameters,
// read by one rule in every program. A whole number is decimal digits with
// an optional leading '-' and nothing else (no blanks, no '+', no fraction);
// a real number is decimal digits with an optional fraction ("0.75", "2.",
// ".5"), no sign, no exponent. A value counts only when it lies in the
// option's range, both ends included; a malformed value, one out of range
// (however many digits it has) and a missing one are refused, never clamped.
#ifndef BASE_OPTION_NUMBER_H_
#define BASE_OPTION_NUMBER_H_

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace toolchain {

// The values a whole-number option takes: low to high, both included.
struct WholeRange {
  int64_t low;
  int64_t high;
};

// The values a real-number option takes: low to high, both included; a high
// end of infinity means no upper bound.
struct RealRange {
  double low;
  double high = std::numeric_limits<double>::infinity();
};

// `text` read as a whole number in `range`; nothing when it is not one.
std::optional<int64_t> readWholeNumber(std::string_view text, WholeRange range);

// `text` read as a real number in `range`; nothing when it is not one.
std::optional<double> readRealNumber(std::string_view text, RealRange range);

// The range in words: "from 1 to 1000000"; for a real range "from 0 to 1",
// or "of at least 0" without an upper bound.
std::string wholeRangeText(WholeRange range);
std::string realRangeText(RealRange range);

// What the refusal of `option` says: "--rank takes a whole number from 1 to
// 1000000, not 'x'" (or ", and none was given" when `value` is null).
std::string wholeRangeDetail(std::string_view option, WholeRange range, const char* value);
std::string realRangeDetail(std::string_view option, RealRange range, const char* value);

// The value of the option `option` from the word `value` after it (null when
// the command line ends at the option). A value that is not a whole number
// in `range` is a usage error (FatalError, standard error, status 1) whose
// message is `message` (the calling command line's own fixed text, newline
// included) or, when that is empty, the status ErrorKind::kWholeOptionRefused
// ("Error: <option> needs a whole number from <low> to <high>\n" as the
// programs word it); its detail line is wholeRangeDetail().
int64_t wholeOptionValue(std::string_view option, const char* value, WholeRange range,
                         std::string message = "");

// As wholeOptionValue, for a real number: the default is the status
// ErrorKind::kRealOptionRefused ("Error: <option> needs a number from <low>
// to <high>\n", or "of at least <low>" without an upper bound).
double realOptionValue(std::string_view option, const char* value, RealRange range,
                       std::string message = "");

}  // namespace toolchain

#endif  // BASE_OPTION_NUMBER_H_
