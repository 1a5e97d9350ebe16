// FeedbackSettings says whether and how marlet expands each query from the
// best documents of a first ranking before it ranks again (pseudo-relevance
// feedback); see relevance_feedback.h.
#ifndef RETRIEVAL_FEEDBACK_SETTINGS_H_
#define RETRIEVAL_FEEDBACK_SETTINGS_H_

#include <cstdint>

namespace toolchain {

struct FeedbackSettings {
  enum class Method {
    kNone,  // rank once
    kRm3,   // relevance model of the feedback documents
    kBo1,   // Bose-Einstein divergence from randomness
  };

  Method method = Method::kNone;
  int32_t documents = 5;        // feedback documents: the first ranking's best
  int32_t terms = 20;           // expansion terms kept
  double originalWeight = 0.3;  // the original query's share of the expanded query (0 .. 1)
  // Expand only the queries whose feedback documents cover at least this
  // share of the query (0 .. 1; 0 expands every query); see
  // RelevanceFeedback::queryCoverage.
  double minCoverage = 0.0;
};

}  // namespace toolchain

#endif  // RETRIEVAL_FEEDBACK_SETTINGS_H_
