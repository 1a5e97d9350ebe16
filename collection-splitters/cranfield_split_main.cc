// The cranfield_split program: turns the Cranfield collection in CRANDIR
// into one file per document, one file per query and a TREC qrels file below
// OUTDIR.
#include "base/fatal_error.h"
#include "collection-splitters/cranfield_collection.h"
#include "error-messages/error_messages.h"

int main(int argc, char** argv) {
  using namespace toolchain;
  return runWordedProgram("cranfield_split", [&] {
    if (argc != 3) failOnStderr("Usage: cranfield_split CRANDIR OUTDIR\n", 1);
    // Everything is read and checked before anything is written.
    loadCranfieldCollection(argv[1]).write(argv[2]);
    return 0;
  });
}
