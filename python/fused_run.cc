/*
 * Turns runs held in memory into the text of one fused run. The options are checked first, a bad
 * one ending the call through failOnStderr with status 1. Only then are the entries copied into
 * FusionRun objects, fused by fuseRuns and written out by formatTrecRun.
 */
#include "python/fused_run.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/number_format.h"
#include "fusion/fusion_method.h"
#include "fusion/fusion_run.h"
#include "fusion/fusion_settings.h"
#include "fusion/run_fusion.h"

namespace toolchain {

namespace {

// The most documents --depth takes.
constexpr int64_t kMostDepth = 1000000000;

std::string numberText(double value) {
  std::string text;
  appendGeneral(text, value);
  return text;
}

}  // namespace

std::string fusedRunText(const std::vector<std::vector<RunEntry>>& runs, const std::string& method,
                         std::optional<double> rrfK, int64_t depth,
                         const std::optional<std::string>& tag) {
  FusionSettings settings;
  const std::optional<FusionMethod> named = fusionMethodNamed(method);
  if (!named.has_value()) {
    failOnStderr("Error: --method takes rrf, combsum or combmnz, not '" + method + "'\n", 1);
  }
  settings.method = *named;
  if (rrfK.has_value()) {
    // The negated >= also refuses NaN, as comparisons with it are false; positive infinity passes
    // it and is caught by isfinite.
    if (!(*rrfK >= 0.0) || !std::isfinite(*rrfK)) {
      failOnStderr("Error: --rrf-k needs a number of at least 0\n", 1,
                   "--rrf-k takes a number of at least 0, not " + numberText(*rrfK));
    }
    // The value is checked before the method, so -1 given with combsum gets the message about the
    // number.
    if (settings.method != FusionMethod::kRrf) {
      failOnStderr("Error: --rrf-k is for --method rrf\n", 1);
    }
    settings.rrfK = *rrfK;
  }
  // Must come before the cast to size_t below, which would turn a negative depth into a huge one.
  if (depth < 1 || depth > kMostDepth) {
    failOnStderr("Error: --depth needs a whole number from 1 to 1000000000\n", 1,
                 "--depth takes a whole number from 1 to 1000000000, not " + std::to_string(depth));
  }
  settings.depth = static_cast<size_t>(depth);
  const std::string runTag = tag.value_or(std::string(fusionMethodName(settings.method)));
  // Fields of a TREC run line are separated by white space, so an empty tag or one of two words
  // would change the number of fields.
  const bool oneWord = !runTag.empty() && runTag.find_first_of(" \t\n\v\f\r") == std::string::npos;
  if (!oneWord) failOnStderr("Error: --run-tag takes one word, not '" + runTag + "'\n", 1);

  std::vector<FusionRun> fusionRuns(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    // Line numbers restart for each run and begin at 1, as the increment comes before the call.
    long line = 0;
    for (const auto& [queryId, docno, score] : runs[r]) {
      fusionRuns[r].add(queryId, docno, score, ++line);
    }
  }
  return formatTrecRun(fuseRuns(fusionRuns, settings), runTag);
}

}  // namespace toolchain
