// RankingOptions are the ranking choices that marlet and search share on
// their command lines: the score ("--score bm25|lm|dfr") with the parameters
// of its model ("--k1 K1", "--b B", "--mu N", "--c C"), and pseudo-relevance
// feedback ("--feedback [rm3|bo1|default]", "--fb-docs N", "--fb-terms N",
// "--fb-weight W", "--fb-coverage C"). One parser serves both programs, so
// the options read and fail alike.
//
// "--feedback default", or "--feedback" followed by another option, by
// nothing or by a word that names a file or folder (the first argument after
// the options), stands for the setting bench/tune.sh chose: its method,
// feedback documents, terms, weight and coverage and its k1 and b, each
// unless given on its own; without "--score" its first ranking is by BM25. "--feedback rm3" and
// "bo1" keep the figures of the options' own defaults.
#ifndef RETRIEVAL_RANKING_OPTIONS_H_
#define RETRIEVAL_RANKING_OPTIONS_H_

#include <cstdint>
#include <string_view>

#include "ranking/bm25_parameters.h"
#include "ranking/scoring_model.h"
#include "retrieval/feedback_settings.h"

namespace toolchain {

struct RankingOptions {
  FeedbackSettings feedback;
  Bm25Parameters bm25;
  ScoringModel scoring;  // kDotProduct unless "--score" was given
  // The first option given that only counts with --feedback, the first that
  // only counts with a BM25 ranking, with query likelihood, with InL2; empty
  // when none was given.
  std::string_view firstFeedbackOption;
  std::string_view firstBm25Option;
  std::string_view firstDirichletOption;
  std::string_view firstDfrOption;
  // "--score" was given; "--feedback" was given without rm3 or bo1.
  bool scoreGiven = false;
  bool feedbackDefault = false;
  // Which of the figures of "--feedback default" an option gave.
  struct Given {
    bool documents = false, terms = false, weight = false, coverage = false, k1 = false, b = false;
  } given;

  bool feedbackOn() const { return feedback.method != FeedbackSettings::Method::kNone; }

  // Takes the option at argv[index] when it is one of the shared options,
  // with its value argv[index + 1], and returns the number of words taken
  // (2, or 1 for "--feedback" without a method); returns 0 (nothing
  // changed) for any other word. A missing or bad value is a usage error
  // (FatalError, standard error, status 1):
  // - "--score" without "bm25", "lm" or "dfr": "Error: --score needs bm25, lm
  //   or dfr\n";
  // - "--feedback" followed by a word that is neither a method, nor an
  //   option, nor the name of a file or folder: "Error: --feedback needs rm3,
  //   bo1 or default\n";
  // - "--fb-docs" without a whole number from 1 to 30011, "--fb-terms"
  //   without one from 1 to 1000000: "Error: --fb-docs needs a positive
  //   integer\n" (and so on);
  // - "--fb-weight", "--fb-coverage" or "--b" without a number from 0 to 1,
  //   "--k1" without one of at least 0, "--mu" or "--c" without one greater
  //   than 0: "Error: --b needs a number from 0 to 1\n", "Error: --k1 needs a
  //   number of at least 0\n", "Error: --mu needs a number greater than 0\n".
  // Numbers are read as option_number.h says; each refusal has the detail
  // line naming the option's range.
  int take(int argc, const char* const* argv, int index);

  // Fails (FatalError, standard error, status 1) when an option given does
  // not count: "Error: --fb-docs needs --feedback\n" (for the first such
  // option) without --feedback, "Error: --k1 needs --score bm25 or
  // --feedback\n" when the ranking is not by BM25 and without feedback,
  // "Error: --mu needs --score lm\n", "Error: --c needs --score dfr\n".
  void checkCombination() const;

  // After the last option: fills in the setting of "--feedback default"
  // where no option gave a figure of its own.
  void applyFeedbackDefault();
};

// The setting "--feedback default" stands for (the rule of bench/tune.sh
// picked it): method, feedback documents, terms, weight and coverage, and
// BM25's k1 and b.
struct DefaultFeedback {
  FeedbackSettings feedback;
  Bm25Parameters bm25;
};
DefaultFeedback defaultFeedback();

}  // namespace toolchain

#endif  // RETRIEVAL_RANKING_OPTIONS_H_
