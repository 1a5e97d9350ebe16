// EarlyImageFile writes a binary index file whose bulk is known before its
// header is final. The postings and lexicon images are made while the text
// files are still being written, but their headers carry the build identity
// (and the lexicon the vocabulary file's sample), known only once those are
// in place. The constructor starts writing the image past its head to the
// file's temporary on a thread of its own; finish() writes the head of the
// stamped image and commits the file, so that only the head waits for the
// identity and the stamped image can be measured while the rest is still
// being written. The finished file holds the stamped image byte for byte;
// one that is never finished leaves no trace (its temporary goes with this
// object).
#ifndef INDEX_BUILD_EARLY_IMAGE_FILE_H_
#define INDEX_BUILD_EARLY_IMAGE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "base/atomic_file.h"

namespace toolchain {

class EarlyImageFile {
 public:
  // The bytes at the start of an image that wait for finish(): more than
  // any header and section table of a binary index file.
  static constexpr size_t kHeadBytes = size_t{64} * 1024;

  // Opens the temporary of `path` and starts writing the bytes of `image`
  // past its first kHeadBytes. Until finish() (or the destructor) the
  // bytes of `image` must stay where they are, and only its first
  // kHeadBytes may change. A failure is kept and reported by finish().
  EarlyImageFile(std::string path, std::string_view image);
  EarlyImageFile(const EarlyImageFile&) = delete;
  EarlyImageFile& operator=(const EarlyImageFile&) = delete;
  // Waits for the write; removes the temporary unless finish() committed.
  ~EarlyImageFile();

  // Waits for the write of the rest, writes the first kHeadBytes of
  // `stamped` and commits the file (flush, sync, rename to the path).
  // `stamped` must be the image given to the constructor, changed in its
  // first kHeadBytes only. Failure (of this write, the earlier one or the
  // commit): a FatalError of kind kOutputFileNotCreated with the path, the
  // errno code and the detail "cannot write '<path>': <reason>", as a
  // plain write of the file reports; the path is then as it was.
  void finish(std::string_view stamped);

 private:
  // Writes the bytes of `image` past the head; sets rest_error_ on failure.
  void writeRest(std::string_view image);

  std::string path_;
  AtomicFile file_;
  int64_t size_ = 0;
  int rest_error_ = 0;  // the errno code of a failed write of the rest
  std::jthread rest_;   // last: joined before the members it writes go
};

}  // namespace toolchain

#endif  // INDEX_BUILD_EARLY_IMAGE_FILE_H_
