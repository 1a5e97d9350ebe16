/*
 * Starts a child process with its standard output on a pipe, hands that output back line by line
 * and ends the process. The constructor forks and keeps the process id and the read end; readLine
 * moves bytes from the pipe through pending_, which carries unfinished lines from call to call.
 * stop reaps the child and remembers its status, so the destructor can call it again after a test
 * has done so.
 */
#include "test-support/background_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace toolchain {

BackgroundProgram::BackgroundProgram(const std::string& workingDirectory,
                                     const std::string& program,
                                     const std::vector<std::string>& arguments) {
  std::vector<std::string> storage{program};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  // The pointers lead into storage, which must not change from here until execv.
  for (std::string& text : storage) argv.push_back(text.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int in = open("/dev/null", O_RDONLY);
    int err = open("/dev/null", O_WRONLY);
    // _exit ends the child without running exit handlers or flushing the output buffers copied
    // from the test program.
    if (in < 0 || err < 0 || chdir(workingDirectory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(pipeEnds[1], 1);
    dup2(err, 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While this copy of the write end stayed open, read would not report end of file after the
  // child has ended.
  close(pipeEnds[1]);
  output_ = pipeEnds[0];
}

BackgroundProgram::~BackgroundProgram() {
  stop();
  if (output_ >= 0) close(output_);
}

std::string BackgroundProgram::readLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || output_ < 0) return "";
    pollfd wait{output_, POLLIN, 0};
    // A timeout or a signal leads back to the deadline check, which decides whether to wait on.
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

int BackgroundProgram::stop() {
  // The system may reuse a process id once the child is reaped, so a second call sends no signal
  // and returns the kept status.
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  int status = 0;
  // Give it five seconds to end, then kill it.
  for (int waited = 0; waited < 500; ++waited) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  status_ = -1;
  return status_;
}

}  // namespace toolchain
