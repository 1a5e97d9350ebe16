// RepeatedLine is a line of a run or qrels file that names a document its
// query already had; `evaluate` warns of each, naming the line.
#ifndef EVALUATION_REPEATED_LINE_H_
#define EVALUATION_REPEATED_LINE_H_

#include <string>

namespace toolchain {

struct RepeatedLine {
  std::string queryId;
  std::string docno;
  long lineNumber;  // of the repeating line, from 1
};

}  // namespace toolchain

#endif  // EVALUATION_REPEATED_LINE_H_
