// The cisi_split program: turns the CISI collection in CISIDIR into one file
// per document, one file per query and a TREC qrels file below OUTDIR.
#include "base/fatal_error.h"
#include "collection-splitters/cisi_collection.h"
#include "error-messages/error_messages.h"

int main(int argc, char** argv) {
  using namespace toolchain;
  return runWordedProgram("cisi_split", [&] {
    if (argc != 3) failOnStderr("Usage: cisi_split CISIDIR OUTDIR\n", 1);
    // Everything is read and checked before anything is written.
    loadCisiCollection(argv[1]).write(argv[2]);
    return 0;
  });
}
