/*
 * Reads and checks the parts that binary index files share, over bytes that come from a mapping or
 * from a string. checkHeader goes first, since buildIdentity and checkBuildIdentity read a fixed
 * offset without looking at the file's length. Within it the length is checked before any field is
 * read, and the section count before the checksum uses it. Refusals end in failWith with the path
 * and the rewrite hint; map and stampBuildIdentity report failure to their caller instead.
 */
#include "index-binary/checked_file.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/fatal_error.h"
#include "index-binary/binary_file_layout.h"
#include "index-text/byte_checksum.h"

namespace toolchain {

namespace {

using namespace binary_file_layout;

// Copies the value out, because a field may stand at an address not aligned for T. The offset is
// not checked: the caller must know that sizeof(T) bytes follow it.
template <typename T>
T readAt(std::span<const std::byte> bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

std::string hexOf(uint64_t value) {
  // Sixteen digits with leading zeros and the terminator fill the 17 bytes.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

CheckedFile::CheckedFile(std::string path, MappedFile mapped, std::string image)
    : path_(std::move(path)), mapped_(std::move(mapped)), image_(std::move(image)) {}

std::optional<CheckedFile> CheckedFile::map(const std::string& path, int& errorCode) {
  MappedFile mapped = MappedFile::open(path);
  if (!mapped.isOpen()) {
    errorCode = mapped.errorCode();
    return std::nullopt;
  }
  return CheckedFile(path, std::move(mapped), std::string());
}

CheckedFile CheckedFile::fromImage(std::string image, std::string name) {
  return CheckedFile(std::move(name), MappedFile(), std::move(image));
}

std::span<const std::byte> CheckedFile::bytes() const {
  if (mapped_.isOpen()) return mapped_.bytes();
  return {reinterpret_cast<const std::byte*>(image_.data()), image_.size()};
}

void CheckedFile::fail(const Kind& kind, const std::string& what) const {
  failWith({.kind = ErrorKind::kDamagedBinaryFile,
            .path = path_,
            .detail = kind.rewriteHint,
            .value = what,
            .name = kind.name});
}

void CheckedFile::checkHeader(const Kind& kind) const {
  const std::span<const std::byte> file = bytes();
  if (file.size() < kHeaderBytes) fail(kind, "shorter than its header");
  if (std::memcmp(file.data(), kind.magic.data(), kind.magic.size()) != 0) {
    fail(kind, std::string("not a ") + kind.name + " file");
  }
  // Comes before the other numbers are read: they are taken in this machine's order, so with the
  // bytes swapped a major version 2 would read as 512.
  const auto byteOrder = readAt<uint32_t>(file, kByteOrderOffset);
  if (byteOrder != kByteOrderMark) {
    fail(kind, byteOrder == __builtin_bswap32(kByteOrderMark)
                   ? "written on a machine of the other byte order"
                   : "bad byte-order mark");
  }
  const auto major = readAt<uint16_t>(file, kMajorOffset);
  if (major != kind.majorVersion) {
    failWith({.kind = ErrorKind::kBinaryFormatVersion,
              .path = path_,
              .detail = kind.rewriteHint,
              .value = std::to_string(major) + "." +
                       std::to_string(readAt<uint16_t>(file, kMinorOffset)),
              .name = kind.name,
              .count = kind.majorVersion});
  }
  const auto sectionCount = readAt<uint32_t>(file, kSectionCountOffset);
  // Dividing the room left avoids multiplying an unchecked count. A file of 200 bytes has room for
  // (200 - 64) / 24 = 5 whole entries, so a count of 6 is refused.
  if (sectionCount < kind.sectionCount ||
      sectionCount > (file.size() - kHeaderBytes) / sizeof(Section)) {
    fail(kind, "bad section count");
  }
  if (headerChecksum(file, kHeaderChecksumOffset, kHeaderBytes,
                     size_t{sectionCount} * sizeof(Section)) !=
      readAt<uint32_t>(file, kHeaderChecksumOffset)) {
    fail(kind, "header checksum mismatch");
  }
  const auto fileBytes = readAt<uint64_t>(file, kFileBytesOffset);
  if (fileBytes != file.size()) {
    fail(kind, "size " + std::to_string(file.size()) + " bytes, the header says " +
                   std::to_string(fileBytes) + " (a torn write?)");
  }
}

uint64_t CheckedFile::buildIdentity() const {
  return readAt<uint64_t>(bytes(), kBuildIdentityOffset);
}

void CheckedFile::checkBuildIdentity(const Kind& kind, uint64_t expected) const {
  const uint64_t found = buildIdentity();
  if (found == expected) return;
  failWith({.kind = ErrorKind::kBinaryFromOtherBuild,
            .path = path_,
            .detail = kind.rewriteHint,
            .value = hexOf(found),
            .name = kind.name,
            .other = hexOf(expected)});
}

bool CheckedFile::stampBuildIdentity(std::string& image, uint64_t identity) {
  if (image.size() < kHeaderBytes) return false;
  std::span<const std::byte> file(reinterpret_cast<const std::byte*>(image.data()), image.size());
  const auto sectionCount = readAt<uint32_t>(file, kSectionCountOffset);
  // Both refusals come before the first write, so a false return leaves the image as it was.
  if (sectionCount > (image.size() - kHeaderBytes) / sizeof(Section)) return false;
  std::memcpy(image.data() + kBuildIdentityOffset, &identity, sizeof identity);
  // Computed after the identity is in place, since the checksum covers the bytes before offset 60.
  // `file` views the image's own buffer and so shows the new identity.
  const uint32_t checksum = headerChecksum(file, kHeaderChecksumOffset, kHeaderBytes,
                                           size_t{sectionCount} * sizeof(Section));
  std::memcpy(image.data() + kHeaderChecksumOffset, &checksum, sizeof checksum);
  return true;
}

}  // namespace toolchain
