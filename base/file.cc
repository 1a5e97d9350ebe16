#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/detail_line.h"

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
  return File(rejectDirectory(std::fopen(path.c_str(), "rb")));
}

File File::openRegularForReading(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
