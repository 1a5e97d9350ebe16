// FusionError is what the fusion library throws when a run cannot be read:
// the kind of failure, the file it concerns and, for a malformed line, the
// line number, so that a program maps it to its own message and status and
// a binding to its own exception, without parsing a text.
#ifndef FUSION_FUSION_ERROR_H_
#define FUSION_FUSION_ERROR_H_

#include <stdexcept>
#include <string>

namespace toolchain {

class FusionError : public std::runtime_error {
 public:
  enum class Kind {
    kCannotOpen,     // the file cannot be opened (errorCode() says why)
    kMalformedLine,  // a line without six fields or without a decimal score
    kNoRunLines,     // the file holds no line that is not blank
  };

  // what() is a one-line description: "cannot open 'x': No such file or
  // directory", "x:3: malformed run line", "'x' holds no run lines".
  // `reason` says what is wrong with a malformed line.
  FusionError(Kind kind, std::string path, long lineNumber = 0, int errorCode = 0,
              std::string reason = "");

  Kind kind() const { return kind_; }
  // The run's path as given ("-" for standard input, or the name a parsed
  // text was given).
  const std::string& path() const { return path_; }
  // The line of a malformed line, from 1; 0 for the other kinds.
  long lineNumber() const { return line_number_; }
  // The errno code of kCannotOpen; 0 for the other kinds.
  int errorCode() const { return error_code_; }
  // For kMalformedLine, what is wrong with the line: "the line has 4 fields, not
  // the 6 of qid Q0 docno rank score tag", "the score 'high' is not a decimal
  // number"; empty for the other kinds.
  const std::string& reason() const { return reason_; }

 private:
  Kind kind_;
  std::string path_;
  long line_number_;
  int error_code_;
  std::string reason_;
};

}  // namespace toolchain

#endif  // FUSION_FUSION_ERROR_H_
