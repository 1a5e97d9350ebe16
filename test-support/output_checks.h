// Checks the end-to-end tests make on the files the programs write: numbers
// must be finite decimal numbers (never "nan" or "inf"), and two runs that
// must agree are compared file by file. Failures are reported with gtest's
// non-fatal assertions.
#ifndef TEST_SUPPORT_OUTPUT_CHECKS_H_
#define TEST_SUPPORT_OUTPUT_CHECKS_H_

#include <string>
#include <string_view>
#include <vector>

#include "test-support/marlet_outcome.h"

namespace toolchain {

// The blank-separated fields of `line`; the views point into `line`.
std::vector<std::string_view> fieldsOf(std::string_view line);

// The hashed stopword file of `words`: 397 lines, the bucket number and the
// bucket's words in list order.
std::string tableOf(const std::vector<std::string>& words);

// True when `field` is a decimal number as the writers print them: optional
// sign, digits with an optional fraction, an optional exponent.
bool isFiniteNumber(std::string_view field);

// Expects every line of `content` to end with a newline and every
// blank-separated field after the first `textFields` of a line to be a finite
// number. `what` names the file in failure messages.
void expectFiniteNumbers(const std::string& content, int textFields, const std::string& what);

// Expects `content` to be TREC run lines: six fields, the rank (4th) an
// integer and the score (5th) a finite number.
void expectRunLines(const std::string& content);

// `err` without tarnix's closing summary line ("tarnix: N documents, ...
// terms; ..."), which every build writes last on standard error: what a
// test expects of the lines before it.
std::string withoutBuildSummary(const std::string& err);

// Expects two marlet runs to agree on status, standard output and every
// output file (standard error is left to the caller).
void expectSameOutcome(const MarletOutcome& actual, const MarletOutcome& expected);

}  // namespace toolchain

#endif  // TEST_SUPPORT_OUTPUT_CHECKS_H_
