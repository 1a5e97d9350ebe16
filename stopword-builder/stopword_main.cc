// The `stopword` program: turns the stopword list named on its command line
// into "hashed.dat" in the working directory.
#include <string>

#include "base/fatal_error.h"
#include "base/program_main.h"
#include "stopword-builder/stopword_table_builder.h"
#include "text-analysis/stopword_table.h"

int main(int argc, char** argv) {
  return runProgramMain("stopword", [&] {
    if (argc != 2) {
      std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
      failOnStderr("Usage: " + name + " <Stopword File Name>\n", 1);
    }
    buildStopwordTable(kStopwordBuckets, argv[1], "hashed.dat");
    return 0;
  });
}
