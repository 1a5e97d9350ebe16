// RankingOptions are the ranking choices that marlet and search share on
// their command lines: pseudo-relevance feedback ("--feedback rm3|bo1",
// "--fb-docs N", "--fb-terms N", "--fb-weight W") and the BM25 parameters
// ("--k1 K1", "--b B"). One parser serves both programs, so the options read
// and fail alike.
#ifndef RETRIEVAL_RANKING_OPTIONS_H_
#define RETRIEVAL_RANKING_OPTIONS_H_

#include <cstdint>
#include <string_view>

#include "retrieval/bm25_parameters.h"
#include "retrieval/feedback_settings.h"

struct RankingOptions {
  FeedbackSettings feedback;
  Bm25Parameters bm25;
  // The first option given that only counts with --feedback, and the first
  // that only counts with a BM25 ranking; empty when none was given.
  std::string_view firstFeedbackOption;
  std::string_view firstBm25Option;

  bool feedbackOn() const { return feedback.method != FeedbackSettings::Method::kNone; }

  // Takes the option at argv[index] when it is one of the shared options,
  // with its value argv[index + 1], and returns true; returns false (nothing
  // changed) for any other word. A missing or bad value is a usage error
  // (FatalError, standard error, status 1):
  // - "--feedback" without "rm3" or "bo1": "Error: --feedback needs rm3 or bo1\n";
  // - "--fb-docs" without a whole number from 1 to 30011, "--fb-terms"
  //   without one from 1 to 1000000: "Error: --fb-docs needs a positive
  //   integer\n" (and so on);
  // - "--fb-weight" or "--b" without a number from 0 to 1, "--k1" without
  //   one of at least 0: "Error: --b needs a number from 0 to 1\n",
  //   "Error: --k1 needs a number of at least 0\n".
  // Numbers are read as option_number.h says; each refusal has the detail
  // line naming the option's range.
  bool take(int argc, const char* const* argv, int index);

  // Fails (FatalError, standard error, status 1) when an option given does
  // not count: "Error: --fb-docs needs --feedback\n" (for the first such
  // option) without --feedback, "Error: --k1 needs --score bm25 or
  // --feedback\n" when the ranking is not by BM25 (`bm25Score` false) and
  // without feedback.
  void checkCombination(bool bm25Score) const;
};

#endif  // RETRIEVAL_RANKING_OPTIONS_H_
