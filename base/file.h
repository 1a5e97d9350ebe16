// File is an owning handle on a C stdio stream, closed when the handle goes
// away. Opening rejects a path that names a directory, so a directory counts
// everywhere as a file that cannot be opened.
#ifndef BASE_FILE_H_
#define BASE_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace toolchain {

// Opens `path` like open(2) with `flags`, also when the path is longer than
// the system's limit on one path (PATH_MAX): such a path is opened a piece at
// a time, each piece relative to the folder the one before it opened, so a
// tree of any depth can be read. Returns the descriptor, or -1 with errno.
int openPathOfAnyLength(const std::string& path, int flags);

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  // Opens `path` for reading in binary mode. The result is closed (isOpen()
  // false) when the file cannot be opened or is a directory; errno then
  // tells why (EISDIR for a directory).
  static File openForReading(const std::string& path);

  // Opens the regular file `path` for reading in binary mode: an input the
  // programs read whole (a stop list, a thesaurus, an index file). The open
  // never waits (a FIFO without a writer would block a plain open for
  // ever); what is not a regular file gives a closed File with errno
  // kNotRegularFileCode (EISDIR for a directory).
  static File openRegularForReading(const std::string& path);

  // Creates or truncates `path` for writing in binary mode. The result is
  // closed when that fails or `path` is a directory.
  static File openForWriting(const std::string& path);

  // Takes ownership of the open `stream` (null gives a closed File).
  static File adopt(std::FILE* stream) { return File(stream); }

  bool isOpen() const { return stream_ != nullptr; }
  std::FILE* get() const { return stream_; }

  // Writes `bytes`; returns false when the stream reports an error.
  bool write(std::string_view bytes);

  // Flushes and closes; returns false when a write or the close failed.
  bool close();

 private:
  explicit File(std::FILE* stream) : stream_(stream) {}
  std::FILE* stream_ = nullptr;
};

}  // namespace toolchain

#endif  // BASE_FILE_H_
