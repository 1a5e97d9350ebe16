#include "query-builder/marlet_command_line.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/fatal_error.h"
#include "base/number_parse.h"

namespace {

constexpr int kPositionalArguments = 5;

// K of "--rank K": decimal digits only, at least 1; 0 when the text is not
// such a number.
int32_t parseRankDepth(std::string_view text) {
  if (text.empty()) return 0;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

// A plain decimal number of "--k1", "--b" or "--fb-weight": digits with an
// optional fraction, or a fraction alone; nothing when the text is not one.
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

// The value after option `word` at `argv[next]`, as a number from `low` to
// `high`; fails with `message` otherwise.
double numberOption(int argc, const char* const* argv, int next, double low, double high,
                    const std::string& message) {
  const std::optional<double> value =
      next + 1 < argc ? parseDecimal(argv[next + 1]) : std::nullopt;
  if (!value.has_value() || *value < low || *value > high) failOnStderr(message, 1);
  return *value;
}

}  // namespace

MarletCommandLine parseMarletCommandLine(int argc, const char* const* argv) {
  MarletCommandLine commandLine;
  commandLine.programName = argc > 0 ? argv[0] : "marlet";
  int next = 1;
  bool scoreGiven = false;
  // The first option given that needs --feedback, and one that needs BM25.
  std::string_view feedbackOption;
  std::string_view bm25Option;
  constexpr double kLargest = std::numeric_limits<double>::max();
  while (next < argc) {
    const std::string_view word = argv[next];
    if (word == "--help") {
      commandLine.help = true;
      return commandLine;
    }
    if (word == "--") {
      ++next;
      break;
    }
    if (word == "--rank") {
      commandLine.rankDepth = next + 1 < argc ? parseRankDepth(argv[next + 1]) : 0;
      if (commandLine.rankDepth <= 0) failOnStderr("Error: --rank needs a positive integer\n", 1);
      next += 2;
    } else if (word == "--score") {
      if (next + 1 >= argc || std::string_view(argv[next + 1]) != "bm25") {
        failOnStderr("Error: --score needs bm25\n", 1);
      }
      scoreGiven = true;
      next += 2;
    } else if (word == "--feedback") {
      const std::string_view method = next + 1 < argc ? argv[next + 1] : "";
      if (method == "rm3") {
        commandLine.feedback.method = FeedbackSettings::Method::kRm3;
      } else if (method == "bo1") {
        commandLine.feedback.method = FeedbackSettings::Method::kBo1;
      } else {
        failOnStderr("Error: --feedback needs rm3 or bo1\n", 1);
      }
      next += 2;
    } else if (word == "--fb-docs" || word == "--fb-terms") {
      const int32_t count = next + 1 < argc ? parseRankDepth(argv[next + 1]) : 0;
      if (count <= 0) failOnStderr("Error: " + std::string(word) + " needs a positive integer\n", 1);
      (word == "--fb-docs" ? commandLine.feedback.documents : commandLine.feedback.terms) = count;
      if (feedbackOption.empty()) feedbackOption = word;
      next += 2;
    } else if (word == "--fb-weight") {
      commandLine.feedback.originalWeight =
          numberOption(argc, argv, next, 0.0, 1.0, "Error: --fb-weight needs a number from 0 to 1\n");
      if (feedbackOption.empty()) feedbackOption = word;
      next += 2;
    } else if (word == "--k1") {
      commandLine.bm25Parameters.k1 =
          numberOption(argc, argv, next, 0.0, kLargest, "Error: --k1 needs a number of at least 0\n");
      if (bm25Option.empty()) bm25Option = word;
      next += 2;
    } else if (word == "--b") {
      commandLine.bm25Parameters.b =
          numberOption(argc, argv, next, 0.0, 1.0, "Error: --b needs a number from 0 to 1\n");
      if (bm25Option.empty()) bm25Option = word;
      next += 2;
    } else {
      break;
    }
  }
  if (scoreGiven && commandLine.rankDepth == 0) {
    failOnStderr("Error: --score bm25 needs --rank K\n", 1);
  }
  commandLine.bm25 = scoreGiven;
  const bool feedback = commandLine.feedback.method != FeedbackSettings::Method::kNone;
  if (feedback && commandLine.rankDepth == 0) failOnStderr("Error: --feedback needs --rank K\n", 1);
  if (!feedback && !feedbackOption.empty()) {
    failOnStderr("Error: " + std::string(feedbackOption) + " needs --feedback\n", 1);
  }
  if (!scoreGiven && !feedback && !bm25Option.empty()) {
    failOnStderr("Error: " + std::string(bm25Option) + " needs --score bm25 or --feedback\n", 1);
  }
  if (argc - next != kPositionalArguments) {
    failOnStderr("Usage: " + commandLine.programName +
                     " highPath traceName thesaurusFile IrMethod weightMethod\n",
                 1);
  }
  commandLine.highPath = argv[next];
  commandLine.traceName = argv[next + 1];
  commandLine.thesaurusFile = argv[next + 2];
  commandLine.irMethod = parseLeadingInt(argv[next + 3]);
  commandLine.weightMethod = parseLeadingInt(argv[next + 4]);
  if (commandLine.weightMethod < 1 || commandLine.weightMethod > 3) {
    failOnStderr("Error: weightMethod must be 1, 2 or 3\n", 1);
  }
  return commandLine;
}

std::string marletHelpText(std::string_view programName) {
  std::string text = "Usage: ";
  text.append(programName);
  text.append(
      " [--rank K] [--score bm25] [--feedback rm3|bo1] [--fb-docs N] [--fb-terms N]\n"
      "       [--fb-weight W] [--k1 K1] [--b B] highPath traceName thesaurusFile IrMethod weightMethod\n"
      "\n"
      "Turns every file below highPath into a weighted query vector over the index in\n"
      "traceName (traceName/docs/vocabulary, docindex and model) and writes\n"
      "traceName/queryvectors/vector.001, traceName/queryname.txt and\n"
      "traceName/queryvectors/query_matrix_count.txt. Needs ./hashed.dat and ../tovrin.\n"
      "  weightMethod   1 tf-idf, 2 BM25 term weight, 3 log count with pivoted length\n"
      "  IrMethod       4 or more weights only the selected terms of the vocabulary\n"
      "  thesaurusFile  weighted synonym pairs; a missing file means no thesaurus\n"
      "\n"
      "Options:\n"
      "  --rank K       rank the model's documents for every query by the dot product\n"
      "                 of the vectors and write the K best as TREC run lines to\n"
      "                 ../tovrin/trel-results.txt\n"
      "  --score bm25   with --rank: score the documents by BM25 instead\n"
      "  --feedback M   with --rank: expand every query from the best documents of the\n"
      "                 first ranking (M: rm3, a relevance model, or bo1, Bose-Einstein\n"
      "                 term weights) and rank again by BM25 over the expanded query;\n"
      "                 the run lines end in marlet-rm3 or marlet-bo1\n"
      "  --fb-docs N    feedback documents (default 10)\n"
      "  --fb-terms N   expansion terms (default 20)\n"
      "  --fb-weight W  the original query's share of the expanded query (default 0.5)\n"
      "  --k1 K1        BM25 term count saturation, at least 0 (default 1.6)\n"
      "  --b B          BM25 document length normalisation, 0 to 1 (default 0.75)\n"
      "  --help         show this text\n");
  return text;
}
