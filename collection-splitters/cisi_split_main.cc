// The cisi_split program: turns the CISI collection in CISIDIR into one file
// per document, one file per query and a TREC qrels file below OUTDIR, and
// with --format trec or jsonl also into one record file of the documents.
#include "collection-splitters/cisi_collection.h"
#include "collection-splitters/splitter_command_line.h"
#include "error-messages/error_messages.h"

int main(int argc, char** argv) {
  using namespace toolchain;
  return runWordedProgram("cisi_split", [&] {
    const SplitterCommandLine commandLine =
        parseSplitterCommandLine(argc, argv, "cisi_split", "CISIDIR");
    // Everything is read and checked before anything is written.
    loadCisiCollection(commandLine.input).write(commandLine.output, commandLine.format);
    return 0;
  });
}
