/*
 * Manages temporary directories, reads and writes whole files, and runs programs as child
 * processes whose output is collected. The public run functions all lead to runProgram, which
 * forks, points the child's standard descriptors at files, waits, and reads the output files back.
 * StdoutCapture does the same for the current process by swapping descriptor 1. A failed mkdtemp
 * or fork throws std::runtime_error, while a child that cannot be set up exits with 127.
 */
#include "test-support/test_support.h"
#include "index-directory/index_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef PROGRAM_DIR
#error "PROGRAM_DIR must name the build's program folder"
#endif

namespace toolchain {

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
  // holds the real directory name afterwards.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/retrieval-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The filesystem calls report into this code instead of throwing, because an exception leaving a
  // destructor would end the test program.
  std::error_code ignored;
  // Make everything writable and readable again first, so tests that took
  // permissions away do not leave their files behind.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::none, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Changing permissions follows a link, so without this skip a link could alter a file outside
    // the scratch directory.
    if (it->is_symlink(ignored)) continue;
    // The iterator enters a directory only at the next increment, so a closed directory is opened
    // up before its entries are read.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::file(const std::string& name) const {
  return IndexDirectory::join(path_, name);
}

void writeFile(const std::string& path, const std::string& content) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool fileExists(const std::string& path) {
  struct stat status;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &status) == 0;
}

void makeDir(const std::string& path) { std::filesystem::create_directories(path); }

std::string programPath(const std::string& name) { return IndexDirectory::join(PROGRAM_DIR, name); }

StdoutCapture::StdoutCapture() {
  // Text buffered before the capture must go to the old output; without this flush it would land
  // in the captured file.
  std::fflush(stdout);
  saved_ = dup(1);
  int fd = open(dir_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (saved_ < 0 || fd < 0) throw std::runtime_error("cannot capture standard output");
  dup2(fd, 1);
  close(fd);
}

StdoutCapture::~StdoutCapture() { finish(); }

std::string StdoutCapture::finish() {
  // saved_ is also the mark of a running capture: a second call, or the destructor after finish(),
  // returns here and leaves descriptor 1 alone.
  if (saved_ < 0) return std::string();
  // Buffered text must reach the file while descriptor 1 still refers to it, so the flush comes
  // before the restore.
  std::fflush(stdout);
  dup2(saved_, 1);
  close(saved_);
  saved_ = -1;
  return readFile(dir_.file("stdout"));
}

namespace {

// Reads to the end of the file, retrying when a signal interrupts. Other errors end the loop, so a
// descriptor of -1 gives an empty string.
std::string drain(int fd) {
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  return content;
}

// Runs `program` as runIn says, with standard input read from `inputPath`;
// with `killNow`, asks it about every millisecond and kills the program with
// SIGKILL once it answers true.
RunResult runProgram(const std::string& workingDirectory, const std::string& program,
                     const std::vector<std::string>& arguments, const std::string& argv0,
                     const std::string& inputPath, const std::function<bool()>* killNow) {
  // Output goes to temporary files rather than pipes, so a child that writes
  // a lot can never block on a full pipe.
  ScratchDir capture;
  std::string outPath = capture.file("stdout");
  std::string errPath = capture.file("stderr");

  // argv points into these strings, so storage must stay unchanged from the moment argv is filled
  // until execv.
  std::vector<std::string> storage;
  storage.push_back(argv0.empty() ? program : argv0);
  for (const std::string& argument : arguments) storage.push_back(argument);
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& text : storage) argv.push_back(text.data());
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = open(inputPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The files are opened before chdir, so relative paths to them still start from the caller's
    // directory; a relative program path would start from workingDirectory. _exit skips the exit
    // handlers and stdio buffers copied from the parent.
    if (in < 0 || out < 0 || err < 0 || chdir(workingDirectory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (killNow != nullptr) {
    for (;;) {
      // WNOHANG returns 0 while the child runs. Asking this before killNow lets a program that has
      // already ended keep its own exit status.
      const pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) break;
      if (done < 0 && errno != EINTR) break;
      if ((*killNow)()) {
        // If the program ended just before this call, it has not been waited for yet, so the
        // process id is still its own and the wait below yields its real status.
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      usleep(1000);
    }
  } else {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  int outFd = open(outPath.c_str(), O_RDONLY);
  int errFd = open(errPath.c_str(), O_RDONLY);
  result.out = drain(outFd);
  result.err = drain(errFd);
  close(outFd);
  close(errFd);
  return result;
}

}  // namespace

RunResult runIn(const std::string& workingDirectory, const std::string& program,
                const std::vector<std::string>& arguments, const std::string& argv0) {
  return runProgram(workingDirectory, program, arguments, argv0, "/dev/null", nullptr);
}

RunResult runInWithInput(const std::string& workingDirectory, const std::string& program,
                         const std::vector<std::string>& arguments, const std::string& input) {
  // The directory must outlive the run, since the child opens the input file itself; runProgram
  // returns only after waiting.
  ScratchDir dir;
  writeFile(dir.file("stdin"), input);
  return runProgram(workingDirectory, program, arguments, "", dir.file("stdin"), nullptr);
}

RunResult runInUntil(const std::string& workingDirectory, const std::string& program,
                     const std::vector<std::string>& arguments,
                     const std::function<bool()>& killNow) {
  return runProgram(workingDirectory, program, arguments, "", "/dev/null", &killNow);
}

}  // namespace toolchain
