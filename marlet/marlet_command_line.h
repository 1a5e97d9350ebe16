// MarletCommandLine is marlet's command line taken apart:
//
//   marlet [--rank K] [--score bm25|lm|dfr] [--feedback [rm3|bo1|default]]
//          [--fb-docs N] [--fb-terms N] [--fb-weight W] [--fb-coverage C]
//          [--k1 K1] [--b B] [--mu N] [--c C] [--jobs N]
//          highPath traceName thesaurusFile IrMethod weightMethod
//   marlet [options] --topics FILE [--topic-fields LIST] | --queries FILE
//          traceName thesaurusFile IrMethod weightMethod
// Options of every form: --stopwords index|here, and with --rank: --output
// FILE (the run file in place of ../tovrin/trel-results.txt), --run-tag NAME
// (the last field of every run line).
//
// With --topics (a TREC topics file) or --queries (a TSV file of
// qid<TAB>text lines) the queries come from that file in place of the query
// directory highPath, which is then left out of the arguments.
// Options stand before the five arguments, in any order; "--" ends them,
// "--help" or "-h" asks for the help text and "--version" for the version. Without options the five
// arguments are the whole command line. IrMethod and weightMethod are read by the leading-digits
// rule.
#ifndef QUERY_BUILDER_MARLET_COMMAND_LINE_H_
#define QUERY_BUILDER_MARLET_COMMAND_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_help.h"
#include "ranking/bm25_parameters.h"
#include "ranking/scoring_model.h"
#include "retrieval/feedback_settings.h"

namespace toolchain {

struct MarletCommandLine {
  std::string programName;  // the invocation name (argv[0])
  // -h, --help or --version was given: nothing else is filled in.
  InfoRequest info = InfoRequest::kNone;
  std::string highPath;
  std::string traceName;
  std::string thesaurusFile;
  int32_t irMethod = 0;
  int32_t weightMethod = 0;
  int32_t rankDepth = 0;          // K of "--rank K"; 0 when documents are not ranked
  bool bm25 = false;              // the ranking is by BM25 ("--score bm25", "--feedback default")
  ScoringModel scoring;           // "--score", "--mu", "--c"; kDotProduct without "--score"
  int jobs = 0;                   // N of "--jobs N": threads of the run; 0 when not given
  bool verbose = false;           // "-v": say on standard error what the index is ranked from
  FeedbackSettings feedback;      // "--feedback", "--fb-docs", "--fb-terms", "--fb-weight",
                                  // "--fb-coverage"
  Bm25Parameters bm25Parameters;  // "--k1", "--b"
  // "--topics FILE" or "--queries FILE": the queries' file (highPath is
  // then empty) and, for topics, the sections taken ("--topic-fields").
  std::string queryFile;
  bool topics = false;
  std::vector<std::string> topicFields{"title"};
  // Which stopword table the queries lose their stopwords by: "./hashed.dat"
  // of the working folder (the default, or "--stopwords here") or the table
  // the index was built with ("--stopwords index").
  enum class Stopwords { kWorkingFolder, kIndex };
  Stopwords stopwords = Stopwords::kWorkingFolder;
  bool stopwordsGiven = false;  // "--stopwords" was on the command line
  // "--output FILE": the run file; empty for ../tovrin/trel-results.txt.
  std::string outputFile;
  // "--run-tag NAME": the tag of every run line; empty for the ranking's own
  // ("marlet", "marlet-rm3", "marlet-bo1").
  std::string runTag;
};

// True when `tag` can stand as the last field of a run line: one or more
// bytes, none of them a blank or another control byte.
bool isRunTag(std::string_view tag);

// Parses `argv` (`argc` words, the first the invocation name). Numbers are
// read as option_number.h says; a refused number has the detail line naming
// the option's range. Usage errors are fatal (FatalError, standard error,
// status 1):
// - "--rank" without a whole number from 1 to 1000000 after it:
//   "Error: --rank needs a positive integer\n";
// - "--score" without "bm25", "lm" or "dfr" after it: "Error: --score needs
//   bm25, lm or dfr\n";
// - "--jobs" without a whole number from 1 to 1024 after it: "Error: --jobs
//   needs a positive integer\n";
// - "--score bm25" (lm, dfr) without "--rank": "Error: --score bm25 needs
//   --rank K\n";
// - "--feedback" followed by a word that is not "rm3", "bo1", "default", an
//   option or the name of a file or folder (highPath): "Error: --feedback
//   needs rm3, bo1 or default\n"; without "--rank": "Error: --feedback needs
//   --rank K\n";
// - "--fb-docs" or "--fb-terms" out of its range (ranking_options.h): "Error:
//   --fb-docs needs a positive integer\n" (and so on); "--fb-weight" without
//   a number from 0 to 1: "Error: --fb-weight needs a number from 0
//   to 1\n"; any of them without "--feedback": "Error: --fb-docs needs
//   --feedback\n" (and so on);
// - "--k1" without a number of at least 0: "Error: --k1 needs a
//   number of at least 0\n"; "--b" without one from 0 to 1: "Error: --b needs
//   a number from 0 to 1\n"; either without a BM25 ranking: "Error: --k1
//   needs --score bm25 or --feedback\n" (and so on); "--mu" or "--c" without
//   a number greater than 0, or without "--score lm" (dfr): "Error: --mu
//   needs --score lm\n";
// - "--topics" or "--queries" without a file, or both: "Error: --topics
//   and --queries need one file\n"; "--topic-fields" without a list of
//   title, desc and narr: "Error: --topic-fields needs title, desc or narr
//   (comma-separated)\n", without "--topics": "Error: --topic-fields needs
//   --topics FILE\n";
// - "--stopwords" without "index" or "here" after it: "Error: --stopwords
//   needs index or here\n";
// - "--output" without a file: "Error: --output needs a file\n"; "--run-tag"
//   without a word of isRunTag: "Error: --run-tag needs one word without
//   blanks\n"; either without "--rank": "Error: --output needs --rank K\n"
//   (and so on);
// - not exactly five arguments after the options: "Usage: " + invocation name
//   + " highPath traceName thesaurusFile IrMethod weightMethod\n", then
//   "Try '<invocation name> --help'.\n";
// - a weightMethod other than 1, 2 or 3: "Error: weightMethod must be 1, 2 or 3\n".
// With "--help" or "--version" the rest of the command line is not examined.
MarletCommandLine parseMarletCommandLine(int argc, const char* const* argv);

// What "--help" prints on standard output.
ProgramHelp marletHelp();

}  // namespace toolchain

#endif  // QUERY_BUILDER_MARLET_COMMAND_LINE_H_
