// IndexAnalysis records how the documents of an index directory were
// analysed where that differs from the default, so that the programs that
// read the directory analyse queries the same way without being told. It is
// kept in DIR/docs/analysis: one setting a line. The only setting is
// "split-hyphens" (a hyphen inside a word separates two words). An index
// built with the default analysis has no such file.
#ifndef INDEX_DIRECTORY_INDEX_ANALYSIS_H_
#define INDEX_DIRECTORY_INDEX_ANALYSIS_H_

#include <string>
#include <string_view>

namespace toolchain {

struct IndexAnalysis {
  bool splitHyphens = false;

  // The file's path below the index directory `traceDirectory` (as given,
  // "/docs/analysis" appended).
  static std::string pathIn(const std::string& traceDirectory);

  // The settings of the index directory `traceDirectory`: the defaults when
  // it has no analysis file. Blank lines are skipped; a CR before the line
  // end is dropped. Throws FatalError (standard error, status 1) on a line
  // that is no setting: "Error: unknown analysis setting '<line>' in
  // '<path>'\n".
  static IndexAnalysis read(const std::string& traceDirectory);
  // The settings `bytes` hold, the content of the analysis file `path` as a
  // reader read it (the same lines as read's, the same failure).
  static IndexAnalysis parse(const std::string& path, std::string_view bytes);

  // True when every setting is the default (no file is written then).
  bool isDefault() const { return !splitHyphens; }

  // Writes the analysis file of `traceDirectory`, whose docs directory must
  // exist. Throws FatalError "Error opening file: <path>\n" (standard
  // output, status -1) when it cannot be written. Returns the bytes written.
  std::string write(const std::string& traceDirectory) const;
};

}  // namespace toolchain

#endif  // INDEX_DIRECTORY_INDEX_ANALYSIS_H_
