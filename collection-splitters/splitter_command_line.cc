#include "collection-splitters/splitter_command_line.h"

#include <string_view>

#include "base/fatal_error.h"

namespace toolchain {

SplitterCommandLine parseSplitterCommandLine(int argc, const char* const* argv,
                                             const std::string& name,
                                             const std::string& inputWord) {
  SplitterCommandLine commandLine;
  int next = 1;
  if (next < argc && std::string_view(argv[next]) == "--format") {
    const std::string_view value = next + 1 < argc ? argv[next + 1] : "";
    if (value == "files") {
      commandLine.format = TestCollection::Export::kFilesOnly;
    } else if (value == "trec") {
      commandLine.format = TestCollection::Export::kTrec;
    } else if (value == "jsonl") {
      commandLine.format = TestCollection::Export::kJsonl;
    } else {
      failOnStderr("Error: --format needs files, trec or jsonl\n", 1);
    }
    next += 2;
  }
  if (argc - next != 2) {
    failOnStderr("Usage: " + name + " [--format files|trec|jsonl] " + inputWord + " OUTDIR\n", 1);
  }
  commandLine.input = argv[next];
  commandLine.output = argv[next + 1];
  return commandLine;
}

}  // namespace toolchain
