/*
 * Takes marlet's command line apart in one pass over the options, followed by checks that need all
 * of them, and then reads the positional arguments. Ranking options not handled here go to
 * RankingOptions, whose results are copied out once their combination has been checked. Any usage
 * error ends the parse through failOnStderr, so a returned MarletCommandLine has passed every
 * check, unless it asks for help or the version. marletHelp supplies the text for such a request.
 */
#include "query-builder/marlet_command_line.h"

#include "base/fatal_error.h"
#include "base/job_count.h"
#include "base/number_parse.h"
#include "base/option_number.h"
#include "retrieval/ranking_options.h"

namespace {

// The number of words that must remain once the options are consumed.
constexpr int kPositionalArguments = 5;
// The depths --rank takes: far more than any judged run asks for, few enough
// that the run lines of one query fit in memory.
constexpr WholeRange kRankRange{1, 1000000};

}  // namespace

MarletCommandLine parseMarletCommandLine(int argc, const char* const* argv) {
  MarletCommandLine commandLine;
  // An empty argv is possible, so the name has a fallback for the usage message.
  commandLine.programName = argc > 0 ? argv[0] : "marlet";
  int next = 1;
  bool scoreGiven = false;
  RankingOptions ranking;
  while (next < argc) {
    const std::string_view word = argv[next];
    // This test runs at each option position, so a fault in an earlier option is reported before a
    // later "--help" is seen. A "--help" behind the first positional argument is not looked at as
    // a request, as the loop has ended by then.
    commandLine.info = infoRequest(word);
    if (commandLine.info != InfoRequest::kNone) return commandLine;
    if (word == "--") {
      // Stepping past "--" lets highPath itself begin with a dash.
      ++next;
      break;
    }
    if (word == "--rank") {
      // A missing value is passed as nullptr, so that wholeOptionValue deals with it and argv is
      // not read past its end.
      commandLine.rankDepth = static_cast<int32_t>(
          wholeOptionValue(word, next + 1 < argc ? argv[next + 1] : nullptr, kRankRange,
                           "Error: --rank needs a positive integer\n"));
      next += 2;
    } else if (word == "--jobs") {
      commandLine.jobs = static_cast<int>(wholeOptionValue(
          word, next + 1 < argc ? argv[next + 1] : nullptr, kJobsRange, kJobsUsageError));
      next += 2;
    } else if (word == "--score") {
      // This branch stands before ranking.take, so this command accepts bm25 alone and the score
      // is remembered in scoreGiven.
      if (next + 1 >= argc || std::string_view(argv[next + 1]) != "bm25") {
        failOnStderr("Error: --score needs bm25\n", 1);
      }
      scoreGiven = true;
      next += 2;
    } else if (ranking.take(argc, argv, next)) {
      next += 2;
    } else {
      // The first word that is no known option starts the positional arguments. An unknown option
      // therefore counts as one of them: with five real arguments behind it, six words remain and
      // the usage error follows.
      break;
    }
  }
  // Options may come in any order, so whether "--rank" is present is known just after the loop. A
  // depth of 0 means it was absent, since the range starts at 1.
  if (scoreGiven && commandLine.rankDepth == 0) {
    failOnStderr("Error: --score bm25 needs --rank K\n", 1);
  }
  commandLine.bm25 = scoreGiven;
  if (ranking.feedbackOn() && commandLine.rankDepth == 0) {
    failOnStderr("Error: --feedback needs --rank K\n", 1);
  }
  ranking.checkCombination(scoreGiven);
  commandLine.feedback = ranking.feedback;
  commandLine.bm25Parameters = ranking.bm25;
  // For "marlet --rank 1000 ../queries ../index none 1 1", argc is 8 and next stops at 3, which
  // leaves the 5 required.
  if (argc - next != kPositionalArguments) {
    failOnStderr("Usage: " + commandLine.programName +
                     " highPath traceName thesaurusFile IrMethod weightMethod\n" +
                     tryHelpLine(commandLine.programName),
                 1);
  }
  commandLine.highPath = argv[next];
  commandLine.traceName = argv[next + 1];
  commandLine.thesaurusFile = argv[next + 2];
  // A word such as "2x" is read as 2. irMethod has no range check, while weightMethod is held to 1
  // to 3 below.
  commandLine.irMethod = parseLeadingInt(argv[next + 3]);
  commandLine.weightMethod = parseLeadingInt(argv[next + 4]);
  if (commandLine.weightMethod < 1 || commandLine.weightMethod > 3) {
    failOnStderr("Error: weightMethod must be 1, 2 or 3\n", 1);
  }
  return commandLine;
}

// The text repeats values that are set elsewhere, such as 1.2 and 0.75 from Bm25Parameters and the
// depth limits of the options; change them together.
ProgramHelp marletHelp() {
  return ProgramHelp{
      "marlet",
      "[options] highPath traceName thesaurusFile IrMethod weightMethod",
      "Turns every file below highPath into a weighted query vector over the index\n"
      "in traceName (traceName/docs/vocabulary, docindex and model, as tarnix\n"
      "--trace writes them) and writes traceName/queryvectors/vector.001,\n"
      "traceName/queryname.txt, traceName/queryvectors/query_matrix_count.txt and\n"
      "../tovrin/trel-results.txt (with --rank: the best documents of each query by\n"
      "the dot product of the vectors, or by BM25). Needs ./hashed.dat (run stopword\n"
      "here first) and the folder ../tovrin beside the working directory. With\n"
      "--feedback M (rm3: a relevance model, bo1: Bose-Einstein term weights) every\n"
      "query is expanded from the best documents of the first ranking and ranked\n"
      "again by BM25; the run lines then end in marlet-rm3 or marlet-bo1.\n"
      "  weightMethod   1 tf-idf, 2 BM25 term weight, 3 log count with pivoted length\n"
      "  IrMethod       4 or more weights only the selected terms of the vocabulary\n"
      "  thesaurusFile  weighted synonym pairs; a file that is not there (none) means\n"
      "                 no thesaurus\n",
      {
          {"--rank K", "rank the documents; the K best per query as TREC run lines"},
          {"--score bm25", "with --rank: score the documents by BM25 instead"},
          {"--feedback M", "expand queries from their best documents, rank again (rm3, bo1)"},
          {"--fb-docs N", "feedback documents, 1 to 30011 (default 5)"},
          {"--fb-terms N", "expansion terms, 1 to 1000000 (default 20)"},
          {"--fb-weight W", "the original query's share of the expanded one (default 0.3)"},
          {"--k1 K1", "BM25 term count saturation, at least 0 (default 1.2)"},
          {"--b B", "BM25 document length normalisation, 0 to 1 (default 0.75)"},
          {"--jobs N",
           "work on N threads, 1 to 1024 (default: every processor this\n"
           "process may use); every output is the same for every N"},
      },
      "  stopword ../stopwords.txt\n"
      "  marlet --rank 1000 ../queries ../index none 1 1\n"
      "  head ../tovrin/trel-results.txt\n",
  };
}
