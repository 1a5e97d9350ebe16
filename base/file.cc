#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/detail_line.h"

namespace toolchain {

namespace {

// Closes `stream` and returns null when it is open on a directory.
std::FILE* rejectDirectory(std::FILE* stream) {
  if (stream == nullptr) return nullptr;
  struct stat info;
  if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
    const int code = S_ISDIR(info.st_mode) ? EISDIR : errno;
    std::fclose(stream);
    errno = code;
    return nullptr;
  }
  return stream;
}

}  // namespace

int openPathOfAnyLength(const std::string& path, int flags) {
  const int direct = ::open(path.c_str(), flags);
  if (direct >= 0 || errno != ENAMETOOLONG) return direct;
  // Pieces of whole names, each well below the limit, opened one after the
  // other; the kernel resolves each piece as it would inside the long path.
  constexpr size_t kPieceBytes = 1024;
  int folder = AT_FDCWD;
  size_t start = 0;
  if (path.front() == '/') {
    folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    start = 1;
  }
  for (;;) {
    // A piece never starts with a separator, which would make it absolute.
    while (start < path.size() && path[start] == '/') ++start;
    // The piece ends at a separator at most kPieceBytes on, or at the end.
    size_t end = path.size();
    if (end - start > kPieceBytes) {
      end = path.rfind('/', start + kPieceBytes);
      if (end == std::string::npos || end <= start) end = path.find('/', start + 1);
      if (end == std::string::npos) end = path.size();
    }
    const std::string piece = path.substr(start, end - start);
    const bool last = end >= path.size() || path.find_first_not_of('/', end) == std::string::npos;
    const int next =
        ::openat(folder, piece.c_str(), last ? flags : (O_PATH | O_DIRECTORY | O_CLOEXEC));
    const int failure = errno;
    if (folder != AT_FDCWD) ::close(folder);
    if (next < 0 || last) {
      errno = failure;
      return next;
    }
    folder = next;
    start = end + 1;
  }
}

File::File(File&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    stream_ = std::exchange(other.stream_, nullptr);
  }
  return *this;
}

File::~File() { close(); }

File File::openForReading(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr && errno == ENAMETOOLONG) {
    const int descriptor = openPathOfAnyLength(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return File();
    stream = ::fdopen(descriptor, "rb");
    if (stream == nullptr) ::close(descriptor);
  }
  return File(rejectDirectory(stream));
}

File File::openRegularForReading(const std::string& path) {
  const int descriptor = openPathOfAnyLength(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return File();
  struct stat info;
  const bool examined = ::fstat(descriptor, &info) == 0;
  if (!examined || !S_ISREG(info.st_mode)) {
    int code = errno;
    if (examined) code = S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFileCode;
    ::close(descriptor);
    errno = code;
    return File();
  }
  // Reads of a regular file never wait; the flag only served the open.
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::FILE* stream = ::fdopen(descriptor, "rb");
  if (stream == nullptr) {
    const int code = errno;
    ::close(descriptor);
    errno = code;
  }
  return File(stream);
}

File File::openForWriting(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return File();
  return File(std::fopen(path.c_str(), "wb"));
}

bool File::write(std::string_view bytes) {
  if (stream_ == nullptr) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
}

bool File::close() {
  if (stream_ == nullptr) return true;
  bool ok = std::ferror(stream_) == 0;
  ok = std::fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  return ok;
}

}  // namespace toolchain
