/*
 * Finds a program beside the running executable or on PATH, starts it with posix_spawn and waits
 * for its exit status. When the caller wants the error text, a pipe replaces the child's standard
 * error and is drained before the wait. Process ids can also be queried here.
 */
#include "platform/program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

// The environment a started program inherits; POSIX has the program declare
// it, whether or not a header already does.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace toolchain {

namespace {

// What the child writes into `descriptor` up to its end; beyond
// kMostErrorBytes the bytes are read and dropped.
void readToEnd(int descriptor, std::string& text) {
  constexpr size_t kMostErrorBytes = size_t{1} << 16;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    // With 65000 bytes kept, room is 536; at the limit it is 0, and reading goes on so that the
    // child never blocks on a full pipe.
    const size_t room = kMostErrorBytes - std::min(kMostErrorBytes, text.size());
    text.append(buffer, std::min(room, static_cast<size_t>(got)));
  }
}

std::string joinPath(const std::string& directory, const std::string& name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path.append(directory).append(1, '/').append(name);
  return path;
}

// Directories can pass the X_OK check too, so the regular-file test is needed.
bool isExecutableFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string executableDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    // readlink cuts a long path silently and adds no terminator, so only a result shorter than the
    // buffer is known to be whole; a full 256 bytes leads to a retry with 512.
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return std::string();
  // "/opt/bin/tool" gives "/opt/bin", while "/tool" keeps its "/".
  return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

std::string findProgram(const std::string& name) {
  std::string beside = executableDirectory();
  if (!beside.empty()) {
    std::string candidate = joinPath(beside, name);
    if (isExecutableFile(candidate)) return candidate;
  }
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::string();
  std::string list(path);
  size_t start = 0;
  // The <= lets a trailing ':' count: "/bin:" has size 5, and start = 5 yields one last empty
  // entry, read as the working directory.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = joinPath(dir, name);
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::string();
}

int runProgram(const std::string& program, const std::vector<std::string>& arguments,
               std::string* errors) {
  std::vector<std::string> storage;
  storage.reserve(arguments.size() + 1);
  storage.push_back(program);
  for (const std::string& argument : arguments) storage.push_back(argument);
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  // argv points into `storage`, which must not change from here until the spawn.
  for (std::string& text : storage) argv.push_back(text.data());
  argv.push_back(nullptr);

  // With `errors` the child's standard error goes into a pipe that is read
  // to its end before the child is waited for.
  int pipe[2] = {-1, -1};
  // O_CLOEXEC closes both pipe ends in the child, while the copy made by dup2 stays open as its
  // standard error. Without a pipe the child keeps the console.
  if (errors != nullptr && ::pipe2(pipe, O_CLOEXEC) != 0) errors = nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (errors != nullptr) posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or the read would never meet the end of
  // the pipe.
  if (errors != nullptr) {
    ::close(pipe[1]);
    if (spawned == 0) readToEnd(pipe[0], *errors);
    ::close(pipe[0]);
  }
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status.
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int currentProcessId() { return static_cast<int>(::getpid()); }

bool processIsRunning(int pid) {
  // kill takes 0 and negative ids as process groups, which would answer another question.
  if (pid <= 0) return false;
  // Signal 0 checks that the process exists; EPERM: it does, as another
  // user's.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace toolchain
