// MappedFile maps a whole file read-only into memory, so its bytes are read
// straight from the page cache: nothing is copied or parsed when it opens,
// and only the pages a reader touches become resident. The mapping lives as
// long as the object; moving it hands the mapping over.
#ifndef PLATFORM_MAPPED_FILE_H_
#define PLATFORM_MAPPED_FILE_H_

#include <cstddef>
#include <span>
#include <string>

namespace toolchain {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  // Unmaps the file.
  ~MappedFile();

  // Maps the regular file at `path` read-only. On failure the result is
  // closed (isOpen() false) and errorCode() holds the errno of the failing
  // call; an empty file opens with no bytes.
  static MappedFile open(const std::string& path);

  bool isOpen() const { return open_; }
  int errorCode() const { return error_code_; }
  // True when the file opened as a regular file, even if mapping it then
  // failed: a caller that can read it otherwise need not open it to know.
  bool openedRegular() const { return opened_regular_; }
  // The file's bytes (empty when closed or empty).
  std::span<const std::byte> bytes() const {
    return {static_cast<const std::byte*>(address_), size_};
  }

 private:
  void release();

  void* address_ = nullptr;
  size_t size_ = 0;
  bool open_ = false;
  int error_code_ = 0;
  bool opened_regular_ = false;
};

}  // namespace toolchain

#endif  // PLATFORM_MAPPED_FILE_H_
