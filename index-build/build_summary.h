// BuildSummary is the one line tarnix writes on standard error at the end
// of a build, single or in shards:
// "tarnix: 29000 documents, 101.3 MB, 361202 terms, 11.8 s; index in DIR".
// The megabytes are those the documents' scans read (compressed documents
// counted inflated), then "(N MB compressed)" when compressed files were
// among them (their size on disk). The seconds appear on a terminal only,
// so that a log of the same build holds the same bytes.
#ifndef INDEX_BUILDER_BUILD_SUMMARY_H_
#define INDEX_BUILDER_BUILD_SUMMARY_H_

#include <cstdint>
#include <string>

namespace toolchain {

struct BuildSummary {
  int64_t documents = 0;
  int64_t bytesRead = 0;
  int64_t compressedBytesRead = 0;
  int32_t terms = 0;
  double seconds = 0;
  bool showSeconds = false;
  // True when the pass-2 counter wrote at least one "*** N documents done
  // ***" on standard output without ending its line: when standard output
  // and standard error are the same file, the summary then starts a line of
  // its own.
  bool counterShown = false;
  // What the build wrote: "index in DIR", "term weights in FILE".
  std::string where;

  // The line, with its line end.
  std::string line() const;

  // Writes line() on standard error, after flushing standard output.
  void print() const;
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_BUILD_SUMMARY_H_
