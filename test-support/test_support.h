// Helpers for the test suites: scratch directories, whole-file reads and
// writes, and running a program of the tool chain as a user would, with its
// console output captured.
#ifndef TEST_SUPPORT_TEST_SUPPORT_H_
#define TEST_SUPPORT_TEST_SUPPORT_H_

#include <functional>
#include <string>
#include <vector>

namespace toolchain {

// A fresh directory below the system's temporary folder, removed with all its
// contents when the object goes away.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::string& path() const { return path_; }
  // `name` below path(): path(), "/" and `name`.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Writes `content` to `path`, creating missing parent directories.
void writeFile(const std::string& path, const std::string& content);
// Whole content of `path`; empty when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// Creates `path` and its missing parents.
void makeDir(const std::string& path);

// Captures what this process writes to standard output (C stdio and the file
// descriptor) from construction until `finish()`, which returns it.
class StdoutCapture {
 public:
  StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  ~StdoutCapture();
  std::string finish();

 private:
  ScratchDir dir_;
  int saved_ = -1;
};

struct RunResult {
  int status = -1;  // exit status, -1 when killed by a signal
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// Full path of the program `name` in the build's program folder.
std::string programPath(const std::string& name);

// Runs `program` (a full path) with `arguments`, in the working directory
// `workingDirectory`, with standard input empty, and waits for it.
// `argv0` (when not empty) is passed as the invocation name instead of the
// program path.
RunResult runIn(const std::string& workingDirectory, const std::string& program,
                const std::vector<std::string>& arguments, const std::string& argv0 = "");

// As runIn, but asks `killNow` about every millisecond while the program
// runs and kills it with SIGKILL as soon as the answer is true; the status
// is then -1. Returns also when the program ends by itself first.
RunResult runInUntil(const std::string& workingDirectory, const std::string& program,
                     const std::vector<std::string>& arguments,
                     const std::function<bool()>& killNow);

// runIn with `input` as the whole of standard input.
RunResult runInWithInput(const std::string& workingDirectory, const std::string& program,
                         const std::vector<std::string>& arguments, const std::string& input);

}  // namespace toolchain

#endif  // TEST_SUPPORT_TEST_SUPPORT_H_
