#include "base/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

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
