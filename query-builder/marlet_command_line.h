// MarletCommandLine is marlet's command line taken apart:
//
//   marlet [--rank K] [--score bm25] highPath traceName thesaurusFile IrMethod weightMethod
//
// Options stand before the five arguments, in any order; "--" ends them,
// "--help" or "-h" asks for the help text and "--version" for the version. Without options the five arguments are
// the whole command line. IrMethod and weightMethod are read by the
// leading-digits rule.
#ifndef QUERY_BUILDER_MARLET_COMMAND_LINE_H_
#define QUERY_BUILDER_MARLET_COMMAND_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/program_help.h"

struct MarletCommandLine {
  std::string programName;  // the invocation name (argv[0])
  // -h, --help or --version was given: nothing else is filled in.
  InfoRequest info = InfoRequest::kNone;
  std::string highPath;
  std::string traceName;
  std::string thesaurusFile;
  int32_t irMethod = 0;
  int32_t weightMethod = 0;
  int32_t rankDepth = 0;  // K of "--rank K"; 0 when documents are not ranked
  bool bm25 = false;      // "--score bm25": rank by BM25 instead of the dot product
};

// Parses `argv` (`argc` words, the first the invocation name). Usage errors
// are fatal (FatalError, standard error, status 1):
// - "--rank" without a positive decimal integer after it:
//   "Error: --rank needs a positive integer\n" (values beyond the 32-bit
//   range count as the largest one);
// - "--score" without "bm25" after it: "Error: --score needs bm25\n";
// - "--score bm25" without "--rank": "Error: --score bm25 needs --rank K\n";
// - not exactly five arguments after the options: "Usage: " + invocation name
//   + " highPath traceName thesaurusFile IrMethod weightMethod\n", then
//   "Try '<invocation name> --help'.\n";
// - a weightMethod other than 1, 2 or 3: "Error: weightMethod must be 1, 2 or 3\n".
// With "--help" or "--version" the rest of the command line is not examined.
MarletCommandLine parseMarletCommandLine(int argc, const char* const* argv);

// What "--help" prints on standard output.
ProgramHelp marletHelp();

#endif  // QUERY_BUILDER_MARLET_COMMAND_LINE_H_
