/*
 * Splits the text that programs write into lines and fields and turns deviations into gtest
 * failures. Text goes through linesOf, then fieldsOf, then isFiniteNumber; the pieces are views
 * into the caller's string, which must outlive them. A bad number is reported and checking goes
 * on, while a run line with the wrong field count ends expectRunLines at once. tableOf and
 * withoutBuildSummary just build strings for a test to compare.
 */
#include "test-support/output_checks.h"

#include "text-analysis/stopword_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/number_parse.h"

namespace toolchain {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The lines of `content`, each without its newline; a missing final newline
// is reported.
std::vector<std::string_view> linesOf(const std::string& content, const std::string& what) {
  std::vector<std::string_view> lines;
  std::string_view rest(content);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      // The unterminated tail is still returned, so "a\nb" gives one failure and the lines "a" and
      // "b".
      ADD_FAILURE() << what << ": last line has no newline: " << rest;
      lines.push_back(rest);
      break;
    }
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t position = 0;
  while (position < line.size()) {
    while (position < line.size() && line[position] == ' ') ++position;
    size_t start = position;
    while (position < line.size() && line[position] != ' ') ++position;
    // Trailing blanks leave start at the end of the line, so they add no empty field: " a  b "
    // gives "a" and "b".
    if (position > start) fields.push_back(line.substr(start, position - start));
  }
  return fields;
}

std::string tableOf(const std::vector<std::string>& words) {
  std::vector<std::string> lines;
  lines.reserve(kStopwordBuckets);
  for (int i = 0; i < kStopwordBuckets; ++i) lines.push_back(std::to_string(i));
  // The hash indexes lines directly, so it must lie in 0 to kStopwordBuckets - 1. A repeated word
  // is appended again.
  for (const std::string& word : words) lines[stopwordHash(word)] += " " + word;
  std::string table;
  for (const std::string& line : lines) table += line + "\n";
  return table;
}

bool isFiniteNumber(std::string_view field) {
  size_t i = 0;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
  size_t digits = 0;
  while (i < field.size() && isDigit(field[i])) ++i, ++digits;
  if (i < field.size() && field[i] == '.') {
    ++i;
    while (i < field.size() && isDigit(field[i])) ++i, ++digits;
  }
  // Digits before and after the point count together, so ".5" and "5." pass while "." and "-"
  // fail. "nan" and "inf" stop here too, as they start with no digit.
  if (digits == 0) return false;
  if (i < field.size() && field[i] == 'e') {
    ++i;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
    size_t exponentDigits = 0;
    while (i < field.size() && isDigit(field[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // Leftover characters reject the field: "1.5x" stops with i at 3 of 4.
  return i == field.size();
}

void expectFiniteNumbers(const std::string& content, int textFields, const std::string& what) {
  for (std::string_view line : linesOf(content, what)) {
    std::vector<std::string_view> fields = fieldsOf(line);
    for (size_t i = static_cast<size_t>(textFields); i < fields.size(); ++i) {
      EXPECT_TRUE(isFiniteNumber(fields[i])) << what << ": field " << i << " is not a finite "
                                             << "number in the line: " << line;
    }
  }
}

void expectRunLines(const std::string& content) {
  for (std::string_view line : linesOf(content, "trel-results.txt")) {
    std::vector<std::string_view> fields = fieldsOf(line);
    // This must be an ASSERT, because the checks below index up to fields[5].
    ASSERT_EQ(fields.size(), 6u) << "run line: " << line;
    EXPECT_EQ(fields[1], "Q0") << line;
    EXPECT_GT(parseLeadingInt(fields[3]), 0) << line;
    EXPECT_TRUE(isFiniteNumber(fields[4])) << line;
    EXPECT_EQ(fields[5], "marlet") << line;
  }
}

void expectSameOutcome(const MarletOutcome& actual, const MarletOutcome& expected) {
  EXPECT_EQ(actual.run.status, expected.run.status);
  EXPECT_EQ(actual.run.out, expected.run.out);
  EXPECT_EQ(actual.vectors, expected.vectors);
  EXPECT_EQ(actual.names, expected.names);
  EXPECT_EQ(actual.counts, expected.counts);
  EXPECT_EQ(actual.results, expected.results);
}

std::string withoutBuildSummary(const std::string& err) {
  if (err.empty() || err.back() != '\n') return err;
  // The search starts before the final newline, so it finds the end of the previous line. For "\n"
  // alone the position wraps round to npos, the search finds index 0, and the empty rest is no
  // summary.
  const size_t lineStart = err.rfind('\n', err.size() - 2);
  const size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
  const std::string_view line = std::string_view(err).substr(begin);
  const bool summary = line.starts_with("tarnix: ") &&
                       line.find(" documents, ") != std::string_view::npos &&
                       line.find(" terms") != std::string_view::npos;
  return summary ? err.substr(0, begin) : err;
}

}  // namespace toolchain
