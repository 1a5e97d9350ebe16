// SearchCommandLine is the search program's command line taken apart:
//
//   search [--score bm25|lm|dfr] [--weight 1|2|3] [-k N] [--jobs N]
//          [--feedback [rm3|bo1|default]] [--fb-docs N] [--fb-terms N] [--fb-weight W]
//          [--fb-coverage C] [--k1 K1] [--b B] [--mu N] [--c C] DIR [word ...]
//   search --serve [--port P] [--listen ADDR] [options] DIR
//   search --help | -h | --version
//
// Options stand before DIR; "--" also ends them. Every word after DIR is a
// word of the query, also one that begins with '-' ("--feedback" without a
// method before DIR leaves DIR to be DIR, see ranking_options.h).
#ifndef SEARCH_SEARCH_COMMAND_LINE_H_
#define SEARCH_SEARCH_COMMAND_LINE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/program_help.h"
#include "retrieval/ranking_options.h"
#include "search-engine/search_options.h"

namespace toolchain {

struct SearchCommandLine {
  bool help = false;     // --help or -h: nothing else is filled in
  bool version = false;  // --version: nothing else is filled in
  std::string indexDirectory;
  std::vector<std::string> words;  // the query; empty: queries come from stdin
  SearchOptions options;
  // The ranking options as given, before "--feedback default" filled in
  // its figures: what the page of --serve starts from when a request
  // chooses another score or feedback method (options holds the filled-in
  // result).
  RankingOptions ranking;
  int32_t jobs = 1;
  bool jobsGiven = false;  // --jobs N was given: N bounds every thread of the run
  bool serve = false;
  bool count = false;    // --count: a count line before the hits
  bool json = false;     // --json: the answers as JSON
  bool verbose = false;  // -v: say when the index is read from its text files
  std::string listenAddress = "127.0.0.1";
  int port = 8080;  // 0: any free port
};

// Parses `argv`. Usage errors are fatal (FatalError, standard error, status
// 1): an unknown option, an option without its value or with a value out of
// range ("Error: <option> needs <what>\n"; the feedback and BM25 options
// fail as marlet's do, ranking_options.h), words with --serve, or no DIR
// ("Usage: ..." and "Try 'search --help'."). -h, --help and --version are
// answered when they come first among the options.
SearchCommandLine parseSearchCommandLine(int argc, const char* const* argv);

// What --help prints.
ProgramHelp searchHelp();

}  // namespace toolchain

#endif  // SEARCH_SEARCH_COMMAND_LINE_H_
