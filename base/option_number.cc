/*
 * Turns the word after a command-line option into a checked number, or refuses it with text that
 * names the option and its range. wholeOptionValue and realOptionValue pass the word to
 * readWholeNumber or readRealNumber, which report malformed and out-of-range text alike as
 * nullopt. On nullopt the callers build a detail line from the range and the given word, and raise
 * the error with it.
 */
#include "base/option_number.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "base/fatal_error.h"

namespace toolchain {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Null means no word was given, so it is tested before the std::string is built; an empty word
// still reads as "not ''".
std::string givenText(const char* value) {
  return value == nullptr ? ", and none was given" : ", not '" + std::string(value) + "'";
}

}  // namespace

// "from 0 to 1" or "of at least 0".
std::string realRangeText(RealRange range) {
  auto format = [](double value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.25 gives "0.25". It adds no terminating zero, hence the end taken from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  };
  if (std::isinf(range.high)) return "of at least " + format(range.low);
  return "from " + format(range.low) + " to " + format(range.high);
}

std::string wholeRangeText(WholeRange range) {
  return "from " + std::to_string(range.low) + " to " + std::to_string(range.high);
}

std::optional<int64_t> readWholeNumber(std::string_view text, WholeRange range) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty()) return std::nullopt;
  // from_chars would stop at the first other character and still succeed, reading "1x" as 1, so
  // every character is checked beforehand.
  for (char c : digits) {
    if (!isDigit(c)) return std::nullopt;
  }
  int64_t value = 0;
  // Only from_chars' own overflow report can fail here; a number too long
  // for 64 bits lies outside every range.
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // On overflow `value` stays 0, which a range such as 0 to 5 would accept, so the error code is
  // tested as well.
  if (result.ec != std::errc() || value < range.low || value > range.high) return std::nullopt;
  return value;
}

std::optional<double> readRealNumber(std::string_view text, RealRange range) {
  size_t digits = 0;
  size_t points = 0;
  // Keeps signs, exponents, "inf" and "nan" away from the conversion, and counts digits so that
  // "." alone is refused.
  for (char c : text) {
    if (isDigit(c)) {
      ++digits;
    } else if (c == '.' && points == 0) {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  double value = 0.0;
  auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
      !std::isfinite(value) || value < range.low || value > range.high) {
    return std::nullopt;
  }
  return value;
}

std::string wholeRangeDetail(std::string_view option, WholeRange range, const char* value) {
  return std::string(option) + " takes a whole number " + wholeRangeText(range) + givenText(value);
}

std::string realRangeDetail(std::string_view option, RealRange range, const char* value) {
  return std::string(option) + " takes a number " + realRangeText(range) + givenText(value);
}

int64_t wholeOptionValue(std::string_view option, const char* value, WholeRange range,
                         std::string message) {
  // A null `value` must not reach the reader, since a string_view cannot be made from it.
  const std::optional<int64_t> parsed =
      value == nullptr ? std::nullopt : readWholeNumber(value, range);
  if (!parsed.has_value()) {
    std::string detail = wholeRangeDetail(option, range, value);
    if (!message.empty()) failOnStderr(std::move(message), 1, std::move(detail));
    // The dereference after this block relies on neither failOnStderr nor failWith returning.
    failWith({.kind = ErrorKind::kWholeOptionRefused,
              .detail = std::move(detail),
              .value = value == nullptr ? "" : value,
              .name = std::string(option),
              .count = range.low,
              .limit = range.high});
  }
  return *parsed;
}

double realOptionValue(std::string_view option, const char* value, RealRange range,
                       std::string message) {
  const std::optional<double> parsed =
      value == nullptr ? std::nullopt : readRealNumber(value, range);
  if (!parsed.has_value()) {
    std::string detail = realRangeDetail(option, range, value);
    if (!message.empty()) failOnStderr(std::move(message), 1, std::move(detail));
    failWith({.kind = ErrorKind::kRealOptionRefused,
              .detail = std::move(detail),
              .value = value == nullptr ? "" : value,
              .name = std::string(option),
              .low = range.low,
              .high = range.high});
  }
  return *parsed;
}

}  // namespace toolchain
