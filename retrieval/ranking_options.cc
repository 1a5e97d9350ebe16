#include "retrieval/ranking_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/fatal_error.h"
#include "platform/file_system.h"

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

DefaultFeedback defaultFeedback() {
  DefaultFeedback pick;
  // bench/tune.sh: the best mean gain over the five collections among the
  // RM3 settings that lose no more than 0.005 MAP on any of them.
  pick.feedback.method = FeedbackSettings::Method::kRm3;
  pick.feedback.documents = 3;
  pick.feedback.terms = 20;
  pick.feedback.originalWeight = 0.6;
  pick.bm25 = Bm25Parameters{1.2, 0.75};
  return pick;
}

int RankingOptions::take(int argc, const char* const* argv, int index) {
  const std::string_view word = argv[index];
  const bool hasValue = index + 1 < argc;
  const std::string_view value = hasValue ? argv[index + 1] : "";
  auto number = [&](double low, bool lowIncluded, double high, const char* range) {
    const std::optional<double> parsed = parseDecimal(value);
    if (!parsed.has_value() || *parsed > high || *parsed < low ||
        (!lowIncluded && *parsed == low)) {
      failOnStderr("Error: " + std::string(word) + " needs a number " + range + "\n", 1);
    }
    return *parsed;
  };
  constexpr double kLargest = std::numeric_limits<double>::max();
  auto count = [&] {
    const int32_t parsed = parseCount(value);
    if (parsed <= 0) failOnStderr("Error: " + std::string(word) + " needs a positive integer\n", 1);
    return parsed;
  };
  if (word == "--score") {
    if (value == "bm25") {
      scoring.kind = ScoringModel::Kind::kBm25;
    } else if (value == "lm") {
      scoring.kind = ScoringModel::Kind::kDirichlet;
    } else if (value == "dfr") {
      scoring.kind = ScoringModel::Kind::kDfr;
    } else {
      failOnStderr("Error: --score needs bm25, lm or dfr\n", 1);
    }
    scoreGiven = true;
    return 2;
  }
  if (word == "--feedback") {
    // Without a method word it is the default setting: when nothing
    // follows, when an option follows, or when the next word names a file or
    // folder (the first argument after the options).
    if (!hasValue || (value.size() >= 2 && value[0] == '-') ||
        (value != "rm3" && value != "bo1" && value != "default" &&
         pathExists(std::string(value)))) {
      feedbackDefault = true;
      feedback.method = defaultFeedback().feedback.method;
      return 1;
    }
    feedbackDefault = false;
    if (value == "rm3") {
      feedback.method = FeedbackSettings::Method::kRm3;
    } else if (value == "bo1") {
      feedback.method = FeedbackSettings::Method::kBo1;
    } else if (value == "default") {
      feedbackDefault = true;
      feedback.method = defaultFeedback().feedback.method;
    } else {
      failOnStderr("Error: --feedback needs rm3, bo1 or default\n", 1);
    }
    return 2;
  }
  std::string_view* first = &firstBm25Option;
  if (word == "--fb-docs") {
    feedback.documents = count();
    given.documents = true;
    first = &firstFeedbackOption;
  } else if (word == "--fb-terms") {
    feedback.terms = count();
    given.terms = true;
    first = &firstFeedbackOption;
  } else if (word == "--fb-weight") {
    feedback.originalWeight = number(0.0, true, 1.0, "from 0 to 1");
    given.weight = true;
    first = &firstFeedbackOption;
  } else if (word == "--fb-coverage") {
    feedback.minCoverage = number(0.0, true, 1.0, "from 0 to 1");
    given.coverage = true;
    first = &firstFeedbackOption;
  } else if (word == "--k1") {
    bm25.k1 = number(0.0, true, kLargest, "of at least 0");
    given.k1 = true;
  } else if (word == "--b") {
    bm25.b = number(0.0, true, 1.0, "from 0 to 1");
    given.b = true;
  } else if (word == "--mu") {
    scoring.mu = number(0.0, false, kLargest, "greater than 0");
    first = &firstDirichletOption;
  } else if (word == "--c") {
    scoring.c = number(0.0, false, kLargest, "greater than 0");
    first = &firstDfrOption;
  } else {
    return 0;
  }
  if (first->empty()) *first = word;
  return 2;
}

void RankingOptions::checkCombination() const {
  if (!feedbackOn() && !firstFeedbackOption.empty()) {
    failOnStderr("Error: " + std::string(firstFeedbackOption) + " needs --feedback\n", 1);
  }
  if (scoring.kind != ScoringModel::Kind::kBm25 && !feedbackOn() && !firstBm25Option.empty()) {
    failOnStderr("Error: " + std::string(firstBm25Option) + " needs --score bm25 or --feedback\n",
                 1);
  }
  if (scoring.kind != ScoringModel::Kind::kDirichlet && !firstDirichletOption.empty()) {
    failOnStderr("Error: " + std::string(firstDirichletOption) + " needs --score lm\n", 1);
  }
  if (scoring.kind != ScoringModel::Kind::kDfr && !firstDfrOption.empty()) {
    failOnStderr("Error: " + std::string(firstDfrOption) + " needs --score dfr\n", 1);
  }
}

void RankingOptions::applyFeedbackDefault() {
  if (!feedbackDefault || !feedbackOn()) return;
  const DefaultFeedback pick = defaultFeedback();
  feedback.method = pick.feedback.method;
  if (!given.documents) feedback.documents = pick.feedback.documents;
  if (!given.terms) feedback.terms = pick.feedback.terms;
  if (!given.weight) feedback.originalWeight = pick.feedback.originalWeight;
  if (!given.coverage) feedback.minCoverage = pick.feedback.minCoverage;
  if (!given.k1) bm25.k1 = pick.bm25.k1;
  if (!given.b) bm25.b = pick.bm25.b;
  // The pick was made over a first ranking by BM25.
  if (!scoreGiven) scoring.kind = ScoringModel::Kind::kBm25;
}
