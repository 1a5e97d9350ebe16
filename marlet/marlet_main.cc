// The marlet program: builds a weighted query vector for every file of a
// query directory over the index of a trace directory, and with --rank ranks
// the index's documents for each query.
#include <utility>

#include "base/program_help.h"
#include "error-messages/error_messages.h"
#include "marlet/marlet_command_line.h"
#include "marlet/query_driver.h"
#include "platform/folder_lock.h"

int main(int argc, char** argv) {
  using namespace toolchain;
  return runWordedProgram("marlet", [&] {
    MarletCommandLine commandLine = parseMarletCommandLine(argc, argv);
    if (commandLine.info != InfoRequest::kNone) {
      printInfo(commandLine.info, marletHelp());
      return 0;
    }
    // One run at a time in this working folder: two would write the same
    // query vectors, query name file and run file.
    const FolderLock folderLock = FolderLock::acquire("marlet", ".", FolderLock::Mode::kExclusive);
    QueryDriver driver(std::move(commandLine));
    return driver.run();
  });
}
