// SplitterCommandLine is the command line of cranfield_split and cisi_split
// taken apart:
//
//   NAME [--format files|trec|jsonl] INDIR OUTDIR
//
// INDIR holds the collection in its traditional files, OUTDIR receives it as
// files (TestCollection::write) and, with "--format trec" or "jsonl", also
// as one record file beside them.
#ifndef COLLECTION_SPLITTERS_SPLITTER_COMMAND_LINE_H_
#define COLLECTION_SPLITTERS_SPLITTER_COMMAND_LINE_H_

#include <string>

#include "collection-splitters/test_collection.h"

namespace toolchain {

struct SplitterCommandLine {
  std::string input;   // INDIR
  std::string output;  // OUTDIR
  TestCollection::Export format = TestCollection::Export::kFilesOnly;
};

// Parses `argv` (`argc` words, the first the invocation name) of the program
// `name`, whose input folder the usage line calls `inputWord` ("CRANDIR").
// Usage errors are fatal (FatalError, standard error, status 1): a format
// other than files, trec or jsonl ("Error: --format needs files, trec or
// jsonl\n"), or not exactly two arguments ("Usage: <name> [--format
// files|trec|jsonl] <inputWord> OUTDIR\n").
SplitterCommandLine parseSplitterCommandLine(int argc, const char* const* argv,
                                             const std::string& name, const std::string& inputWord);

}  // namespace toolchain

#endif  // COLLECTION_SPLITTERS_SPLITTER_COMMAND_LINE_H_
