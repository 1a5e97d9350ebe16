#include "retrieval/ranking_options.h"

#include <cstdint>
#include <string>

#include "base/fatal_error.h"
#include "base/option_number.h"

namespace {

// The values of the shared numeric options. Feedback reads an index of one
// document index, so it never has more than 30011 documents to draw from.
constexpr WholeRange kFeedbackDocumentsRange{1, 30011};
constexpr WholeRange kFeedbackTermsRange{1, 1000000};
constexpr RealRange kShareRange{0.0, 1.0};
constexpr RealRange kSaturationRange{0.0};

}  // namespace

bool RankingOptions::take(int argc, const char* const* argv, int index) {
  const std::string_view word = argv[index];
  const char* given = index + 1 < argc ? argv[index + 1] : nullptr;
  const std::string_view value = given != nullptr ? given : "";
  auto number = [&](RealRange range, const char* rangeText) {
    return realOptionValue(word, given, range,
                           "Error: " + std::string(word) + " needs a number " + rangeText + "\n");
  };
  auto count = [&](WholeRange range) {
    return static_cast<int32_t>(wholeOptionValue(
        word, given, range, "Error: " + std::string(word) + " needs a positive integer\n"));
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
    feedback.documents = count(kFeedbackDocumentsRange);
  } else if (word == "--fb-terms") {
    feedback.terms = count(kFeedbackTermsRange);
  } else if (word == "--fb-weight") {
    feedback.originalWeight = number(kShareRange, "from 0 to 1");
  } else if (word == "--k1") {
    bm25.k1 = number(kSaturationRange, "of at least 0");
  } else if (word == "--b") {
    bm25.b = number(kShareRange, "from 0 to 1");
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
