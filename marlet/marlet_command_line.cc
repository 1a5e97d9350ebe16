/*
 * Turns the argument words of marlet into one MarletCommandLine and supplies the program's help
 * text. A single cursor, next, runs over the words: first the options, up to the first word that
 * is not one, then, after the checks between options, the positional words. Ranking options gather
 * in a RankingOptions object and are copied into the result once its own checks and defaults have
 * run. Bad input goes to failOnStderr, and the statements after such a call count on it not
 * returning.
 */
#include "marlet/marlet_command_line.h"

#include "base/fatal_error.h"
#include "base/number_parse.h"
#include "base/option_number.h"
#include "concurrency/job_count.h"
#include "record-input/query_source.h"
#include "record-input/record_options.h"
#include "retrieval/ranking_options.h"
#include "retrieval/weight_method.h"

namespace toolchain {

namespace {

constexpr int kPositionalArguments = 5;
// The depths --rank takes: far more than any judged run asks for, few enough
// that the run lines of one query fit in memory.
constexpr WholeRange kRankRange{1, 1000000};

}  // namespace

MarletCommandLine parseMarletCommandLine(int argc, const char* const* argv) {
  MarletCommandLine commandLine;
  commandLine.programName = argc > 0 ? argv[0] : "marlet";
  int next = 1;
  bool topicFieldsGiven = false;
  int queryFiles = 0;
  RankingOptions ranking;
  // next is the first word not yet read, and each branch must move it past exactly what it took: 2
  // words for an option with a value, 1 for -v, and as many as ranking.take reports for the
  // ranking options.
  while (next < argc) {
    const std::string_view word = argv[next];
    // Each word in option position is tested, but a word taken as an option's value is skipped
    // over and never gets here. The early return leaves the positional fields unset and the
    // combinations unchecked, so a caller has to look at info before using anything else.
    commandLine.info = infoRequest(word);
    if (commandLine.info != InfoRequest::kNone) return commandLine;
    if (word == "--") {
      ++next;
      break;
    }
    if (word == "--rank") {
      // When --rank is the last word, nullptr is handed on instead of reading past the arguments.
      // A depth within kRankRange fits int32_t, so the cast loses nothing.
      commandLine.rankDepth = static_cast<int32_t>(
          wholeOptionValue(word, next + 1 < argc ? argv[next + 1] : nullptr, kRankRange,
                           "Error: --rank needs a positive integer\n"));
      next += 2;
    } else if (word == "--jobs") {
      commandLine.jobs = static_cast<int>(wholeOptionValue(
          word, next + 1 < argc ? argv[next + 1] : nullptr, kJobsRange, kJobsUsageError));
      next += 2;
    } else if (word == "--topics" || word == "--queries") {
      // One counter serves both options, so --topics a --queries b stops at the second, as does
      // --topics given twice. The test for a following word comes first because the value is read
      // right below.
      if (next + 1 >= argc || ++queryFiles > 1) {
        failOnStderr("Error: --topics and --queries need one file\n", 1);
      }
      commandLine.queryFile = argv[next + 1];
      commandLine.topics = word == "--topics";
      next += 2;
    } else if (word == "--topic-fields") {
      std::vector<std::string> fields =
          next + 1 < argc ? fieldList(argv[next + 1]) : std::vector<std::string>();
      // An empty list starts out as not known, so a missing value and an unknown name share one
      // message. One bad name refuses the whole list: title,body fails on body.
      bool known = !fields.empty();
      for (const std::string& field : fields) known = known && QuerySource::isTopicField(field);
      if (!known) {
        failOnStderr("Error: --topic-fields needs title, desc or narr (comma-separated)\n", 1);
      }
      commandLine.topicFields = std::move(fields);
      topicFieldsGiven = true;
      next += 2;
    } else if (word == "--stopwords") {
      const std::string_view value = next + 1 < argc ? argv[next + 1] : "";
      if (value != "index" && value != "here") {
        failOnStderr("Error: --stopwords needs index or here\n", 1);
      }
      commandLine.stopwords = value == "index" ? MarletCommandLine::Stopwords::kIndex
                                               : MarletCommandLine::Stopwords::kWorkingFolder;
      // Set for here as well as index, so that an explicit here can be told from the default.
      commandLine.stopwordsGiven = true;
      next += 2;
    } else if (word == "--output") {
      // An empty name is refused because the checks after the loop read an empty outputFile as
      // --output not given.
      if (next + 1 >= argc || argv[next + 1][0] == '\0') {
        failOnStderr("Error: --output needs a file\n", 1);
      }
      commandLine.outputFile = argv[next + 1];
      next += 2;
    } else if (word == "--run-tag") {
      // isRunTag also refuses an empty tag, which the later check would take for no tag at all.
      // The detail text quotes the word only when there is one.
      if (next + 1 >= argc || !isRunTag(argv[next + 1])) {
        failOnStderr("Error: --run-tag needs one word without blanks\n", 1,
                     next + 1 < argc ? "the run tag '" + std::string(argv[next + 1]) +
                                           "' is not one word: run lines are split at blanks"
                                     : "");
      }
      commandLine.runTag = argv[next + 1];
      next += 2;
    } else if (word == "-v") {
      commandLine.verbose = true;
      // Tried last, after marlet's own options. The count varies because an option such as
      // --feedback may stand with or without a value.
      next += 1;
    } else if (const int taken = ranking.take(argc, argv, next); taken > 0) {
      next += taken;
    } else {
      // The first word that nothing claims starts the positional words, and no option is read
      // after it. In marlet q index none 1 1 --rank 10 the last two words count as positional, and
      // 7 instead of 5 ends in the usage message.
      break;
    }
  }
  // These checks wait until all options are read, so --output may stand before --rank. They take a
  // depth of 0 to mean that --rank is absent, a value kRankRange leaves free by starting at 1.
  if (ranking.scoreGiven && commandLine.rankDepth == 0) {
    failOnStderr(
        "Error: --score " + std::string(scoreName(ranking.scoring.kind)) + " needs --rank K\n", 1);
  }
  if (ranking.feedbackOn() && commandLine.rankDepth == 0) {
    failOnStderr("Error: --feedback needs --rank K\n", 1);
  }
  if (!commandLine.outputFile.empty() && commandLine.rankDepth == 0) {
    failOnStderr("Error: --output needs --rank K\n", 1);
  }
  if (!commandLine.runTag.empty() && commandLine.rankDepth == 0) {
    failOnStderr("Error: --run-tag needs --rank K\n", 1);
  }
  // The order matters: the combination is judged on what the user gave, before the feedback
  // default is applied, and the copies below come last so that they carry the settled values.
  ranking.checkCombination();
  ranking.applyFeedbackDefault();
  commandLine.scoring = ranking.scoring;
  commandLine.bm25 = ranking.scoring.kind == ScoringModel::Kind::kBm25;
  commandLine.feedback = ranking.feedback;
  commandLine.bm25Parameters = ranking.bm25;
  // The test is for --topics itself, not for any query file, so --queries q --topic-fields desc is
  // refused too.
  if (topicFieldsGiven && !commandLine.topics) {
    failOnStderr("Error: --topic-fields needs --topics FILE\n", 1);
  }
  // A query file stands in for highPath.
  const bool fromFile = queryFiles > 0;
  // In marlet --topics t index none 1 1, argc is 7 and next is 3, which leaves the 4 words wanted
  // with a query file.
  if (argc - next != kPositionalArguments - (fromFile ? 1 : 0)) {
    failOnStderr("Usage: " + commandLine.programName +
                     (fromFile ? " --topics FILE | --queries FILE traceName thesaurusFile IrMethod "
                                 "weightMethod\n"
                               : " highPath traceName thesaurusFile IrMethod weightMethod\n") +
                     tryHelpLine(commandLine.programName),
                 1);
  }
  if (!fromFile) commandLine.highPath = argv[next++];
  // Steps back to the word before traceName so that the offsets 1 to 4 fit both forms. For marlet
  // q index none 1 1, next goes from 1 to 2 and back to 1, so traceName is argv[2] and
  // weightMethod is argv[5]. With --topics t it goes from 3 to 2, so they are argv[3] and argv[6].
  --next;
  commandLine.traceName = argv[next + 1];
  commandLine.thesaurusFile = argv[next + 2];
  commandLine.irMethod = parseLeadingInt(argv[next + 3]);
  commandLine.weightMethod = parseLeadingInt(argv[next + 4]);
  if (!isWeightMethod(commandLine.weightMethod)) {
    failOnStderr("Error: weightMethod must be 1, 2 or 3\n", 1);
  }
  return commandLine;
}

// Accepts a tag that stays one column when a run line is split at blanks: bm25-b passes, while an
// empty tag or one holding a space, tab or line end does not.
bool isRunTag(std::string_view tag) {
  if (tag.empty()) return false;
  for (const char c : tag) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is -61 and would pass for a control
    // character below. As unsigned it is 195 and is accepted.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

// The options, ranges and defaults here are plain text that nothing ties to the parser, so a
// change to an option above or to its range has to be repeated here by hand.
ProgramHelp marletHelp() {
  return ProgramHelp{
      "marlet",
      "[options] highPath traceName thesaurusFile IrMethod weightMethod",
      "Turns every file below highPath into a weighted query vector over the index\n"
      "in traceName (traceName/docs/vocabulary, docindex and model, as tarnix\n"
      "--trace writes them) and writes traceName/queryvectors/vector.001,\n"
      "traceName/queryname.txt, traceName/queryvectors/query_matrix_count.txt and\n"
      "../tovrin/trel-results.txt (with --rank: the best documents of each query by\n"
      "the dot product of the vectors, by BM25, by query likelihood or by InL2).\n"
      "Needs ./hashed.dat (run stopword here first; --stopwords index takes the table\n"
      "the index was built with instead, and a ./hashed.dat that differs from it is\n"
      "named in a warning) and the folder ../tovrin beside the working directory\n"
      "(--output FILE writes the run there instead; --run-tag NAME ends its lines\n"
      "in NAME). With --topics or --queries and no --rank no run is written, and a\n"
      "warning says so. With --feedback M (rm3: a relevance model, bo1:\n"
      "Bose-Einstein term weights) every query is expanded from the best documents\n"
      "of the first ranking and ranked again (by BM25 after the dot product, else by\n"
      "the same score); the run lines then end in marlet-rm3 or marlet-bo1.\n"
      "--feedback alone (or --feedback default) is the setting tuned to hold on\n"
      "five test collections: rm3, 3 documents, 20 terms, weight 0.6, k1 1.2, b 0.75.\n"
      "--fb-coverage C expands only the queries whose feedback documents hold, on\n"
      "average, the share C of the query's terms (idf-weighted); the others keep\n"
      "their first ranking (default 0: every query is expanded).\n"
      "With --topics FILE (TREC topics) or --queries FILE (qid<TAB>text lines) the\n"
      "queries come from that file and highPath is left out; each query is named by\n"
      "its id.\n"
      "  weightMethod   1 tf-idf, 2 BM25 term weight, 3 log count with pivoted length\n"
      "  IrMethod       4 or more weights only the selected terms of the vocabulary\n"
      "  thesaurusFile  weighted synonym pairs; a file that is not there (none) means\n"
      "                 no thesaurus\n",
      {
          {"--rank K", "rank the documents; the K best per query as TREC run lines"},
          {"--score S", "with --rank: by bm25, lm (query likelihood) or dfr (InL2)"},
          {"--feedback [M]", "expand queries from their best documents: rm3, bo1, default"},
          {"--fb-docs N", "feedback documents, 1 to 30011 (5; with default feedback 3)"},
          {"--fb-terms N", "expansion terms, 1 to 1000000 (default 20)"},
          {"--fb-weight W", "original query's share (default 0.3, --feedback default 0.6)"},
          {"--fb-coverage C", "expand only queries whose documents cover this share (0..1)"},
          {"--k1 K1", "BM25 term count saturation, at least 0 (default 1.2)"},
          {"--b B", "BM25 document length normalisation, 0 to 1 (default 0.75)"},
          {"--mu N", "query likelihood's Dirichlet prior, above 0 (default 300)"},
          {"--c C", "InL2's length normalisation, above 0 (default 0.5)"},
          {"--topics FILE", "the queries of a TREC topics file, in place of highPath"},
          {"--topic-fields L", "with --topics: sections title,desc,narr (default title)"},
          {"--queries FILE", "the queries of a qid<TAB>text file, in place of highPath"},
          {"--jobs N",
           "work on N threads, 1 to 1024 (default: every processor this\n"
           "process may use); every output is the same for every N"},
          {"--stopwords S", "stopword table: here (./hashed.dat, default) or index"},
          {"--output FILE", "with --rank: write the run to FILE, not ../tovrin"},
          {"--run-tag NAME", "with --rank: the run lines' tag (default marlet)"},
          {"-v", "say on stderr when the index is read from its text files"},
      },
      "  stopword ../stopwords.txt\n"
      "  marlet --rank 1000 ../queries ../index none 1 1\n"
      "  head ../tovrin/trel-results.txt\n",
  };
}

}  // namespace toolchain
