// buildIndex runs a whole tarnix build with --trace in this process, for
// the Python package: the index directory that marlet, search and
// IndexSession read, from a folder (or file) of documents and a stopword
// list, with no stopword program started and nothing written outside the
// index directory.
//
// tarnix's scratch files ("hashed.dat", "tempmodel.txt", "temptokens.bin",
// the lock "tarnix.lock") go to a scratch folder of the build's own inside
// the index directory (".python-build-<pid>"), made for the build and
// removed after it however it ends; the process's working directory is
// neither used nor changed, so other threads' relative paths keep their
// meaning, and relative paths in the request mean the caller's working
// directory. Builds of one process run one at a time. The term weight file
// is written to
// DIR/term-weights.txt.
#ifndef PYTHON_INDEX_BUILD_H_
#define PYTHON_INDEX_BUILD_H_

#include <optional>
#include <string>
#include <vector>

namespace toolchain {

struct IndexBuildRequest {
  std::string indexDirectory;                      // DIR of --trace DIR; made when missing
  std::string collection;                          // the folder walked (pathOne), or one file
  std::string stopwords;                           // the stopword list (stopwordFile)
  std::string format = "files";                    // --format
  std::optional<std::vector<std::string>> fields;  // --fields, joined by ","
  std::optional<int> jobs;                         // --jobs; all processors when none
};

// Runs the build of `request`. Fatal conditions are tarnix's, thrown as
// FatalError with its messages and statuses (a refused --format or
// --fields, both directories unreadable: "ERROR : Both paths cannot be
// none/invalid. Exiting.\n", an index folder another build writes), and
// "Error: unable to create directory '<dir>'\n" for an index directory
// that cannot be made.
void buildIndex(const IndexBuildRequest& request);

}  // namespace toolchain

#endif  // PYTHON_INDEX_BUILD_H_
