/*
 * Turns the arguments of a search call into command-line words, lets RankingOptions read them and
 * copies the outcome into SearchOptions. The score and feedback words come before the named
 * parameters, and all words are gathered before the parser sees the first. checkCombination and
 * applyFeedbackDefault follow the parse, because they concern the options taken together. k and
 * weight_method bypass the parser and are checked here.
 */
#include "python/ranking_request.h"

#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "ranking/scoring_model.h"
#include "retrieval/ranking_options.h"

namespace toolchain {

namespace {

// The option a parameter name stands for.
std::optional<std::string> optionOf(const std::string& name) {
  static const char* const kNames[] = {"k1",      "b",        "mu",        "c",
                                       "fb_docs", "fb_terms", "fb_weight", "fb_coverage"};
  for (const char* known : kNames) {
    // The match is on the underscore spelling: "fb_docs" gives "--fb-docs", while "fb-docs" is
    // unknown.
    if (name == known) {
      std::string option = "--" + name;
      for (char& byte : option) {
        if (byte == '_') byte = '-';
      }
      return option;
    }
  }
  return std::nullopt;
}

}  // namespace

RankingRequest makeRankingRequest(int64_t k, const std::string& score,
                                  const std::optional<std::string>& feedback,
                                  const std::map<std::string, std::string>& parameters) {
  if (k < 1 || k > 1000000) failOnStderr("Error: --rank needs a positive integer\n", 1);
  // The words of a command line that asks for the same ranking, parsed as
  // marlet parses its options.
  std::vector<std::string> words{"python"};
  if (score != "dot") {
    words.emplace_back("--score");
    words.push_back(score);
  }
  if (feedback.has_value()) {
    // A word that names a file would count as "default" on a command line;
    // here only the methods are taken.
    if (*feedback != "rm3" && *feedback != "bo1" && *feedback != "default") {
      failOnStderr("Error: --feedback needs rm3, bo1 or default\n", 1);
    }
    words.emplace_back("--feedback");
    words.push_back(*feedback);
  }
  int32_t weightMethod = 1;
  // The map yields its names in sorted order, so of several unknown names the first in that order
  // is reported.
  for (const auto& [name, value] : parameters) {
    if (name == "weight_method") {
      // The text must match exactly: "01" becomes 0, which marks a refused value.
      weightMethod = value == "1" ? 1 : value == "2" ? 2 : value == "3" ? 3 : 0;
      if (weightMethod == 0) failOnStderr("Error: weightMethod must be 1, 2 or 3\n", 1);
      continue;
    }
    const std::optional<std::string> option = optionOf(name);
    if (!option.has_value()) failOnStderr("Error: unknown ranking parameter '" + name + "'\n", 1);
    words.push_back(*option);
    words.push_back(value);
  }
  std::vector<const char*> argv;
  argv.reserve(words.size());
  // The pointers lead into the strings of words, so words must be complete by now and outlive the
  // parse; a later push_back could move the strings.
  for (const std::string& word : words) argv.push_back(word.c_str());
  const int argc = static_cast<int>(argv.size());
  RankingOptions ranking;
  // Word 0 stands in the program name's place and is not parsed. A word the parser does not take
  // is stepped over singly, so the loop still ends.
  for (int next = 1; next < argc;) {
    const int taken = ranking.take(argc, argv.data(), next);
    next += taken > 0 ? taken : 1;
  }
  ranking.checkCombination();
  ranking.applyFeedbackDefault();

  RankingRequest request;
  request.options.k = static_cast<int32_t>(k);
  request.options.scoring = ranking.scoring;
  request.options.bm25 = ranking.scoring.kind == ScoringModel::Kind::kBm25;
  request.options.feedback = ranking.feedback;
  request.options.bm25Parameters = ranking.bm25;
  request.options.weightMethod = weightMethod;
  return request;
}

}  // namespace toolchain
