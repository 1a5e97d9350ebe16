/*
 * Maps a regular file in one pass of open, fstat and mmap, recording the first failure as an errno
 * code. The object owns the mapping alone: a move empties the source, and release() unmaps.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace toolchain {

// Clearing the source's address keeps its destructor from unmapping what this object now owns.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      open_(std::exchange(other.open_, false)),
      error_code_(other.error_code_),
      opened_regular_(other.opened_regular_) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    address_ = std::exchange(other.address_, nullptr);
    size_ = std::exchange(other.size_, 0);
    open_ = std::exchange(other.open_, false);
    error_code_ = other.error_code_;
    opened_regular_ = other.opened_regular_;
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
  // The address is null for an empty file, which has nothing to unmap.
  if (address_ != nullptr) munmap(address_, size_);
  address_ = nullptr;
  size_ = 0;
  open_ = false;
}

MappedFile MappedFile::open(const std::string& path) {
  MappedFile mapped;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check below then turns
  // it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    mapped.error_code_ = errno;
    return mapped;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    mapped.error_code_ = errno;
  } else if (!S_ISREG(status.st_mode)) {
    mapped.error_code_ = EINVAL;
  } else if (status.st_size == 0) {
    mapped.opened_regular_ = true;
    // mmap rejects a length of 0, so an empty file opens without a mapping.
    mapped.open_ = true;
  } else {
    mapped.opened_regular_ = true;
    const size_t size = static_cast<size_t>(status.st_size);
    void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED) {
      mapped.error_code_ = errno;
    } else {
      mapped.address_ = address;
      mapped.size_ = size;
      mapped.open_ = true;
    }
  }
  // The mapping outlives its descriptor.
  close(fd);
  return mapped;
}

}  // namespace toolchain
