#include "retrieval/ranking_options.h"

#include <cstdint>
#include <optional>
#include <string>

#include "base/fatal_error.h"
#include "base/option_number.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

// The values of the shared numeric options. Feedback reads an index of one
// document index, so it never has more than 30011 documents to draw from.
constexpr WholeRange kFeedbackDocumentsRange{1, 30011};
constexpr WholeRange kFeedbackTermsRange{1, 1000000};
constexpr RealRange kShareRange{0.0, 1.0};
constexpr RealRange kSaturationRange{0.0};
// The Dirichlet prior and InL2's c: any number above 0 (0 itself is refused
// after reading).
constexpr RealRange kPositiveRange{0.0};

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
  const char* next = index + 1 < argc ? argv[index + 1] : nullptr;
  const bool hasValue = next != nullptr;
  const std::string_view value = hasValue ? next : "";
  auto number = [&](RealRange range) { return realOptionValue(word, next, range); };
  // A number above 0, read by the rule of the other numbers; the refusal's
  // detail line names that range as the others name theirs.
  auto positive = [&] {
    const std::optional<double> read =
        hasValue ? readRealNumber(value, kPositiveRange) : std::nullopt;
    if (!read.has_value() || *read <= 0.0) {
      failWith(
          {.kind = ErrorKind::kOptionNotPositive,
           .detail = std::string(word) + " takes a number greater than 0" +
                     (hasValue ? ", not '" + std::string(value) + "'" : ", and none was given"),
           .value = std::string(value),
           .name = std::string(word)});
    }
    return *read;
  };
  auto count = [&](WholeRange range) {
    const std::optional<int64_t> read = hasValue ? readWholeNumber(value, range) : std::nullopt;
    if (!read.has_value()) {
      failWith({.kind = ErrorKind::kOptionNotPositiveInteger,
                .detail = wholeRangeDetail(word, range, next),
                .value = std::string(value),
                .name = std::string(word),
                .count = range.low,
                .limit = range.high});
    }
    return static_cast<int32_t>(*read);
  };
  if (word == "--score") {
    if (value == "bm25") {
      scoring.kind = ScoringModel::Kind::kBm25;
    } else if (value == "lm") {
      scoring.kind = ScoringModel::Kind::kDirichlet;
    } else if (value == "dfr") {
      scoring.kind = ScoringModel::Kind::kDfr;
    } else {
      failWith({.kind = ErrorKind::kUnknownScore, .value = std::string(value)});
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
      failWith({.kind = ErrorKind::kUnknownFeedback, .value = std::string(value)});
    }
    return 2;
  }
  std::string_view* first = &firstBm25Option;
  if (word == "--fb-docs") {
    feedback.documents = count(kFeedbackDocumentsRange);
    given.documents = true;
    first = &firstFeedbackOption;
  } else if (word == "--fb-terms") {
    feedback.terms = count(kFeedbackTermsRange);
    given.terms = true;
    first = &firstFeedbackOption;
  } else if (word == "--fb-weight") {
    feedback.originalWeight = number(kShareRange);
    given.weight = true;
    first = &firstFeedbackOption;
  } else if (word == "--fb-coverage") {
    feedback.minCoverage = number(kShareRange);
    given.coverage = true;
    first = &firstFeedbackOption;
  } else if (word == "--k1") {
    bm25.k1 = number(kSaturationRange);
    given.k1 = true;
  } else if (word == "--b") {
    bm25.b = number(kShareRange);
    given.b = true;
  } else if (word == "--mu") {
    scoring.mu = positive();
    first = &firstDirichletOption;
  } else if (word == "--c") {
    scoring.c = positive();
    first = &firstDfrOption;
  } else {
    return 0;
  }
  if (first->empty()) *first = word;
  return 2;
}

void RankingOptions::checkCombination() const {
  if (!feedbackOn() && !firstFeedbackOption.empty()) {
    failWith({.kind = ErrorKind::kOptionNeedsFeedback, .name = std::string(firstFeedbackOption)});
  }
  if (scoring.kind != ScoringModel::Kind::kBm25 && !feedbackOn() && !firstBm25Option.empty()) {
    failWith({.kind = ErrorKind::kOptionNeedsBm25, .name = std::string(firstBm25Option)});
  }
  if (scoring.kind != ScoringModel::Kind::kDirichlet && !firstDirichletOption.empty()) {
    failWith({.kind = ErrorKind::kOptionNeedsDirichlet, .name = std::string(firstDirichletOption)});
  }
  if (scoring.kind != ScoringModel::Kind::kDfr && !firstDfrOption.empty()) {
    failWith({.kind = ErrorKind::kOptionNeedsDfr, .name = std::string(firstDfrOption)});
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

}  // namespace toolchain
