/*
 * Turns the arguments of the search program into one SearchCommandLine and holds its help text.
 * The parser walks argv once: flags set a field, options with a value go through a range check,
 * and the ranking options are collected in a RankingOptions object. Words that are not options
 * gather in a list whose first entry becomes the index directory and whose rest becomes the query.
 * Cross-checks and derived settings wait until the loop is over, because they depend on the whole
 * set of options. Usage errors leave through failOnStderr.
 */
#include "search/search_command_line.h"

#include <string_view>

#include "base/fatal_error.h"
#include "base/option_number.h"
#include "base/program_help.h"
#include "concurrency/job_count.h"
#include "retrieval/ranking_options.h"

namespace toolchain {

namespace {

constexpr const char kUsage[] =
    "Usage: search [--score bm25|lm|dfr] [--weight 1|2|3] [-k N] [--jobs N]\n"
    "              [--feedback [rm3|bo1|default]] [--fb-docs N] [--fb-terms N] [--fb-weight W]\n"
    "              [--fb-coverage C] [--k1 K1] [--b B] [--mu N] [--c C] DIR [word ...]\n"
    "       search --serve [--port P] [--listen ADDR] [options] DIR\n";

// The values of the numeric options.
constexpr WholeRange kWeightRange{1, 3};
// The bounds are written out again in the messages passed to number() and in searchHelp(), so a
// change here needs the same change in both.
constexpr WholeRange kHitsRange{1, 30011};
constexpr WholeRange kOffsetRange{0, 1000000000};
constexpr WholeRange kPortRange{0, 65535};

}  // namespace

// i stands on the current word; a branch that uses the following word as its value must also move
// i past it. Fields whose option is absent keep the defaults of the struct.
SearchCommandLine parseSearchCommandLine(int argc, const char* const* argv) {
  SearchCommandLine command;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  RankingOptions ranking;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // A lone '-' and an empty word are shorter than two characters and so count as positional
    // words, not as options.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      // Options end at DIR: the query's words may begin with '-'.
      positional.emplace_back(word);
      // With "-k 5 DIR -v", DIR sets this flag and -v then lands in the query instead of turning
      // on verbose.
      optionsEnded = true;
      continue;
    }
    // The marker itself is not stored: after "--" the next word becomes DIR even if it begins with
    // '-'.
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (const InfoRequest request = infoRequest(word); request != InfoRequest::kNone) {
      (request == InfoRequest::kHelp ? command.help : command.version) = true;
      // Leaves before the check for DIR at the end, so "search --help" is no usage error.
      return command;
    }
    if (word == "--serve") {
      command.serve = true;
      continue;
    }
    if (word == "--count") {
      command.count = true;
      continue;
    }
    if (word == "--json") {
      command.json = true;
      continue;
    }
    if (word == "-v") {
      command.verbose = true;
      continue;
    }
    // Every other option takes a value.
    const bool hasValue = i + 1 < argc;
    const std::string_view value = hasValue ? argv[i + 1] : "";
    // Passes nullptr for a missing value, so that a missing and an out-of-range value end in the
    // same message: "-k" as the last word and "-k 0" both give "Error: -k needs a number from 1 to
    // 30011".
    auto number = [&](WholeRange range, const char* what) {
      return wholeOptionValue(word, hasValue ? argv[i + 1] : nullptr, range,
                              "Error: " + std::string(word) + " needs " + what + "\n");
    };
    // The count includes the option itself, and the loop's own ++i steps over one word: for an
    // option with a value it is 2, so i moves by 1 here and by 1 in the loop. A name that
    // RankingOptions takes does not reach the branches below.
    if (const int taken = ranking.take(argc, argv, i); taken > 0) {
      // The shared ranking options, as marlet reads them.
      i += taken - 1;
      continue;
    } else if (word == "--weight") {
      command.options.weightMethod = static_cast<int32_t>(number(kWeightRange, "1, 2 or 3"));
    } else if (word == "-k") {
      command.options.k = static_cast<int32_t>(number(kHitsRange, "a number from 1 to 30011"));
    } else if (word == "--offset") {
      command.options.offset =
          static_cast<int32_t>(number(kOffsetRange, "a number from 0 to 1000000000"));
    } else if (word == "--jobs") {
      command.jobs = static_cast<int32_t>(number(kJobsRange, "a number from 1 to 1024"));
      command.jobsGiven = true;
    } else if (word == "--port") {
      command.port = static_cast<int>(number(kPortRange, "a port number from 0 to 65535"));
    } else if (word == "--listen") {
      if (!hasValue || value.empty()) failOnStderr("Error: --listen needs an address\n", 1);
      command.listenAddress = std::string(value);
    } else {
      failOnStderr(
          "Error: unknown option '" + std::string(word) + "'\n" + kUsage + tryHelpLine("search"),
          1);
    }
    // Reached by the options that took argv[i + 1] as their value; flags and the ranking options
    // have already left through continue.
    ++i;
  }
  // Checked after the loop, so that the order in which the options were given does not matter.
  ranking.checkCombination();
  // This copy has to come before applyFeedbackDefault(), which changes ranking in place; the
  // fields below take the changed figures.
  command.ranking = ranking;
  ranking.applyFeedbackDefault();
  command.options.scoring = ranking.scoring;
  // options.bm25 repeats what scoring.kind says, so code that changes the kind later has to derive
  // this flag again.
  command.options.bm25 = ranking.scoring.kind == ScoringModel::Kind::kBm25;
  command.options.feedback = ranking.feedback;
  command.options.bm25Parameters = ranking.bm25;
  if (positional.empty() || (command.serve && positional.size() > 1)) {
    failOnStderr(std::string(kUsage) + tryHelpLine("search"), 1);
  }
  command.indexDirectory = positional[0];
  // The check above guarantees an entry for DIR, so begin() + 1 is at most end(); with DIR alone,
  // words stays empty.
  command.words.assign(positional.begin() + 1, positional.end());
  return command;
}

// The initialisers fill ProgramHelp by position, so their order must follow its declaration. The
// defaults quoted in the texts are plain words: a changed default, such as port 8080 or 1 job, has
// to be edited here by hand.
ProgramHelp searchHelp() {
  return ProgramHelp{
      "search",
      "[options] DIR [word ...]\n       search --serve [--port P] [--listen ADDR] [options] DIR",
      "Searches the index that tarnix --trace DIR wrote: analyses the words as marlet\n"
      "analyses a query file (scanner, the stopwords of DIR/docs/hashed.dat, stemming,\n"
      "phrases) and ranks the documents as marlet --rank does, with the same scores.\n"
      "Without words it reads one query per line from standard input. Each hit shows\n"
      "rank, score, path and a snippet: the piece of a line that holds the most query\n"
      "terms, each of them in [ ].\n"
      "Document paths are those tarnix was given; relative ones are found from the\n"
      "folder tarnix ran in when they are not found from here. Options stand before\n"
      "DIR (\"--\" also ends them): every word after DIR belongs to the query.\n"
      "In a query, \"two words\" must stand side by side, +word must and -word (or\n"
      "NOT word) must not be in a hit; a query without them ranks as marlet does.\n",
      {
          {"-k N", "show the N best documents, 1 to 30011 (default 10)"},
          {"--score S",
           "score by S instead of the dot product of the vectors: bm25, lm\n"
           "(query likelihood, Dirichlet smoothing) or dfr (InL2)"},
          {"--weight M",
           "query weighting, marlet's weightMethod: 1 tf-idf (default),\n"
           "2 BM25 term weight, 3 log count with pivoted length"},
          {"--offset N",
           "skip the N best documents, 0 to 1000000000: -k 10 --offset 10\n"
           "shows the second ten"},
          {"--count",
           "start with a line that counts the hits shown among all that match:\n"
           "\"11-20 of 216 documents\""},
          {"--json",
           "print each answer as one line of JSON: {\"query\", \"total\", \"offset\",\n"
           "\"hits\": [{\"rank\", \"score\", \"docno\", \"path\", \"title\", \"snippet\"}]}"},
          {"--jobs N",
           "threads that read the hits' snippets, 1 to 1024 (default 1;\n"
           "the hits do not depend on it); when given, also the threads\n"
           "that read the index and that answer --serve's requests\n"
           "(without it: every processor)"},
          {"--feedback [M]",
           "expand every query from its best documents and rank again,\n"
           "as marlet --feedback does (M: rm3, bo1 or default, which\n"
           "alone means too); also for the page of --serve"},
          {"--fb-docs N",
           "feedback documents, 1 to 30011 (default 5; 3 with --feedback\n"
           "default)"},
          {"--fb-terms N", "expansion terms, 1 to 1000000 (default 20)"},
          {"--fb-weight W",
           "the original query's share of the expanded query (default\n"
           "0.3; 0.6 with --feedback default)"},
          {"--fb-coverage C",
           "expand only queries whose documents cover this share (0..1;\n"
           "as marlet's, default 0)"},
          {"--k1 K1", "BM25 term count saturation, at least 0 (default 1.2)"},
          {"--b B", "BM25 document length normalisation, 0 to 1 (default 0.75)"},
          {"--mu N", "query likelihood's Dirichlet prior, above 0 (default 300)"},
          {"--c C", "InL2's length normalisation, above 0 (default 0.5)"},
          {"--serve",
           "serve a search page over HTTP instead, by default on 127.0.0.1\n"
           "only, so that only this machine can reach it"},
          {"-v", "say on stderr when the index is read from its text files"},
          {"--port P", "port of --serve, 0 to 65535 (default 8080; 0 picks a free one)"},
          {"--listen ADDR",
           "address of --serve (default 127.0.0.1); another address lets\n"
           "other machines read every document of the index"},
      },
      "  tarnix --trace ../index ../docs none ../stopwords.txt ../weights.txt\n"
      "  search ../index boundary layer flow\n"
      "  search --serve ../index        # then open http://127.0.0.1:8080/\n",
  };
}

}  // namespace toolchain
