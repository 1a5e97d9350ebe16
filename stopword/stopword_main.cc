// The `stopword` program: turns the stopword list named on its command line
// into "hashed.dat" in the working directory.
#include <string>

#include "base/fatal_error.h"
#include "base/program_help.h"
#include "error-messages/error_messages.h"
#include "stopword/stopword_table_builder.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

namespace {

// The 397 in this text is a literal, so it does not follow kStopwordBuckets when that constant
// changes.
ProgramHelp stopwordHelp() {
  return ProgramHelp{
      "stopword",
      "stopwordList",
      "Reads the white-space separated words of stopwordList and writes them, sorted\n"
      "into 397 hash buckets, to hashed.dat in the working directory: the form in\n"
      "which tarnix and marlet load stopwords (marlet needs it in its working\n"
      "directory). A list named like an option is given as ./-name.\n",
      {},
      "  stopword ../stopwords.txt\n"
      "  head -3 hashed.dat\n"
      "  marlet queries ../index none 1 1\n",
  };
}

}  // namespace

}  // namespace toolchain

int main(int argc, char** argv) {
  using namespace toolchain;
  return runWordedProgram("stopword", [&] {
    // argc may be 0 and argv[0] null, and a std::string must not be built from a null pointer, so
    // the name falls back to empty.
    const std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    // Asked before the list is opened, and only for a lone argument: an answered request ends with
    // status 0 and writes no table, while other arguments go on as the list's name.
    if (argc == 2 && answerInfoRequest(argv[1], stopwordHelp())) return 0;
    if (argc != 2)
      failOnStderr("Usage: " + name + " <Stopword File Name>\n" + tryHelpLine(name), 1);
    buildStopwordTable(kStopwordBuckets, argv[1], "hashed.dat");
    return 0;
  });
}
