#include "retrieval/ranking_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/fatal_error.h"

int32_t parseCount(std::string_view text) {
  if (text.empty()) return 0;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

namespace {

// Digits with an optional fraction, or a fraction alone; nothing when the
// text is not such a number.
std::optional<double> parseDecimal(std::string_view text) {
  size_t digits = 0;
  size_t points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && points == 0) {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  double value = 0.0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool RankingOptions::take(int argc, const char* const* argv, int index) {
  const std::string_view word = argv[index];
  const std::string_view value = index + 1 < argc ? argv[index + 1] : "";
  auto number = [&](double high, const char* range) {
    const std::optional<double> parsed = parseDecimal(value);
    if (!parsed.has_value() || *parsed > high) {
      failOnStderr("Error: " + std::string(word) + " needs a number " + range + "\n", 1);
    }
    return *parsed;
  };
  auto count = [&] {
    const int32_t parsed = parseCount(value);
    if (parsed <= 0) failOnStderr("Error: " + std::string(word) + " needs a positive integer\n", 1);
    return parsed;
  };
  if (word == "--feedback") {
    if (value == "rm3") {
      feedback.method = FeedbackSettings::Method::kRm3;
    } else if (value == "bo1") {
      feedback.method = FeedbackSettings::Method::kBo1;
    } else {
      failOnStderr("Error: --feedback needs rm3 or bo1\n", 1);
    }
    return true;
  }
  if (word == "--fb-docs") {
    feedback.documents = count();
  } else if (word == "--fb-terms") {
    feedback.terms = count();
  } else if (word == "--fb-weight") {
    feedback.originalWeight = number(1.0, "from 0 to 1");
  } else if (word == "--k1") {
    bm25.k1 = number(std::numeric_limits<double>::max(), "of at least 0");
  } else if (word == "--b") {
    bm25.b = number(1.0, "from 0 to 1");
  } else {
    return false;
  }
  const bool feedbackOnly = word.starts_with("--fb-");
  std::string_view& first = feedbackOnly ? firstFeedbackOption : firstBm25Option;
  if (first.empty()) first = word;
  return true;
}

void RankingOptions::checkCombination(bool bm25Score) const {
  if (!feedbackOn() && !firstFeedbackOption.empty()) {
    failOnStderr("Error: " + std::string(firstFeedbackOption) + " needs --feedback\n", 1);
  }
  if (!bm25Score && !feedbackOn() && !firstBm25Option.empty()) {
    failOnStderr("Error: " + std::string(firstBm25Option) + " needs --score bm25 or --feedback\n",
                 1);
  }
}
