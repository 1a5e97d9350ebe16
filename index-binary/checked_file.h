// CheckedFile holds the bytes of one of the binary index files (the
// postings file, the lexicon file): a read-only mapping of the file, or an
// image held in memory, with the name its messages use. It checks what
// every such file opens with (binary_file_layout.h): the 64-byte header's
// magic, major version, byte-order mark, section count, checksum and file
// size, and that the section table fits.
#ifndef INDEX_BINARY_CHECKED_FILE_H_
#define INDEX_BINARY_CHECKED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/mapped_file.h"

namespace toolchain {

class CheckedFile {
 public:
  // A kind of binary index file.
  struct Kind {
    // As messages name it: "postings", "lexicon".
    const char* name;
    std::string_view magic;  // 8 bytes
    uint16_t majorVersion;
    // Sections the reader of this version needs at least.
    uint32_t sectionCount;
    // The detail line of every refusal: how to write the file again.
    const char* rewriteHint;
  };

  // Maps the file at `path`; none, with `errorCode` set, when it cannot be
  // opened or mapped.
  static std::optional<CheckedFile> map(const std::string& path, int& errorCode);
  // Holds `image`, named `name` in messages.
  static CheckedFile fromImage(std::string image, std::string name);

  CheckedFile(CheckedFile&&) noexcept = default;
  CheckedFile& operator=(CheckedFile&&) noexcept = default;

  const std::string& path() const { return path_; }
  // The file's bytes, valid while this object lives and is not moved.
  std::span<const std::byte> bytes() const;

  // Ends the run: "Error: damaged <name> file <path>: <what>\n" on standard
  // error, status 1, the kind's rewrite hint as detail line.
  [[noreturn]] void fail(const Kind& kind, const std::string& what) const;

  // Checks the header and the section table's place as above; a file of
  // another major version is refused with "Error: <name> file <path> has
  // format version M.m; this program reads version <major>\n", every other
  // fault through fail(). Needs bytes() not to change while it runs.
  void checkHeader(const Kind& kind) const;

  // The build identity the header records (after checkHeader).
  uint64_t buildIdentity() const;

  // Ends the run unless the header's build identity is `expected`, the id of
  // the index the file is opened for: "Error: <name> file <path> belongs to
  // another build of the index (build <16 hex digits>; the index is build
  // <16 hex digits>)\n" on standard error, status 1, the kind's rewrite hint
  // as detail line. One comparison, whatever the file's size.
  void checkBuildIdentity(const Kind& kind, uint64_t expected) const;

  // Sets the build identity in the header of `image`, the bytes of a binary
  // index file, and its header checksum to match. Returns false when
  // `image` is too short to hold the header and its section table.
  static bool stampBuildIdentity(std::string& image, uint64_t identity);

 private:
  CheckedFile(std::string path, MappedFile mapped, std::string image);

  std::string path_;
  MappedFile mapped_;
  std::string image_;
};

}  // namespace toolchain

#endif  // INDEX_BINARY_CHECKED_FILE_H_
