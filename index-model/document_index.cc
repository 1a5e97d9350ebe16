/*
 * Implements the path table as open addressing over a vector of strings, in which an empty string
 * marks a free slot. Insertion and lookup start at hashPath() and step with nextProbe(), and must
 * go through the same slots for a stored path to be found again. Saving turns the table into one
 * fixed-size image in memory and writes that; loading cuts such an image back into slots. Slot
 * numbers survive the round trip, so document numbers stay valid.
 */
#include "index-model/document_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "index-text/written_bytes.h"

namespace toolchain {

DocumentIndex::DocumentIndex() : slots_(kDocumentSlots) {}

int DocumentIndex::hashPath(std::string_view path) {
  int h = 0;
  for (char c : path) {
    // The cast gives the same hash on platforms where plain char is unsigned. Since h stays below
    // 30011, the product fits an int.
    h = (h * 128 + static_cast<signed char>(c)) % kDocumentSlots;
    // In C++ the remainder takes the sign of the dividend. It is negative only when h was 0 and
    // the byte is negative, as in "\xff": -1 becomes 30010.
    if (h < 0) h += kDocumentSlots;
  }
  return h;
}

int DocumentIndex::nextProbe(int slot, int examined) {
  // The square is added to the previous slot, not to the first one, so the distances from the
  // start are 1, 5, 14, 30 and so on.
  int64_t step = int64_t{examined} * examined;
  return static_cast<int>((slot + step) % kDocumentSlots);
}

int DocumentIndex::tryInsertDocument(std::string_view path) {
  int slot = hashPath(path);
  for (int examined = 1; examined <= kMaxProbes; ++examined) {
    if (slots_[slot].empty()) {
      slots_[slot] = std::string(path);
      return slot;
    }
    slot = nextProbe(slot, examined);
  }
  return -1;
}

int DocumentIndex::insertDocument(std::string_view path) {
  const int slot = tryInsertDocument(path);
  if (slot != -1) return slot;
  failWith({.kind = ErrorKind::kDocumentIndexFullOnInsert, .path = std::string(path)});
}

int DocumentIndex::lookupDocument(std::string_view path) const {
  int slot = hashPath(path);
  for (int examined = 1; examined <= kMaxProbes; ++examined) {
    // Compared before the free test, as the slot field holds it: the empty
    // path matches a free slot.
    if (slots_[slot] == path) return slot;
    // Insertion would have taken this free slot, and no method frees a single slot, so the path
    // cannot lie further along the sequence.
    if (slots_[slot].empty()) return -1;
    slot = nextProbe(slot, examined);
  }
  failWith({.kind = ErrorKind::kDocumentIndexFullOnLookup, .path = std::string(path)});
}

std::string_view DocumentIndex::slotPath(int slot) const {
  if (slot < 0 || slot >= kDocumentSlots) return std::string_view();
  // The view points into the slot's string, so it must not outlive the table or a change to that
  // slot.
  return slots_[slot];
}

void DocumentIndex::loadDocumentIndex(const std::string& filePath) {
  File file = File::openRegularForReading(filePath);
  if (!file.isOpen()) {
    failWith({.kind = ErrorKind::kDocumentIndexUnopened,
              .path = filePath,
              .errorNumber = errno,
              .detail = failureDetail("cannot open", filePath, errno)});
  }
  std::vector<char> image(kImageBytes);
  // `got` is smaller than the buffer for a short file; readImage uses it to tell which slots are
  // covered.
  size_t got = std::fread(image.data(), 1, image.size(), file.get());
  file.close();
  readImage(image.data(), got);
}

void DocumentIndex::readImage(const char* bytes, size_t size) {
  for (int slot = 0; slot < kDocumentSlots; ++slot) {
    size_t begin = static_cast<size_t>(slot) * kSlotBytes;
    size_t length = 0;
    if (begin < size) {
      // The last slot covered may be partial: with 207 bytes, slot 2 begins at 202 and has 5
      // bytes. The search for a zero stays within these.
      size_t available = std::min<size_t>(kSlotBytes, size - begin);
      const void* zero = std::memchr(bytes + begin, 0, available);
      length = zero == nullptr ? available : static_cast<const char*>(zero) - (bytes + begin);
    }
    // A slot beyond the data gets length 0, which also clears a path it held before; the pointer
    // is then kept at the start of the buffer.
    slots_[slot].assign(begin < size ? bytes + begin : bytes, length);
  }
}

void DocumentIndex::writeDocumentIndex(const std::string& filePath, WrittenBytes* written) const {
  for (const std::string& path : slots_) {
    // All slots are checked before the file is touched, so a path that is too long leaves no
    // output behind.
    if (path.size() >= static_cast<size_t>(kSlotBytes)) {
      failWith({.kind = ErrorKind::kDocumentPathTooLong, .path = path});
    }
  }
  writeCutDocumentIndex(filePath, written);
}

std::string DocumentIndex::image() const {
  constexpr size_t kLongestPath = kSlotBytes - 1;
  std::string image(kImageBytes, '\0');
  for (int slot = 0; slot < kDocumentSlots; ++slot) {
    const std::string& path = slots_[slot];
    // copy() adds no terminator. The zero fill supplies it, and the cut to 100 bytes leaves room
    // for at least one zero in each slot.
    path.copy(image.data() + static_cast<size_t>(slot) * kSlotBytes,
              std::min(path.size(), kLongestPath));
  }
  return image;
}

// A path over 100 bytes comes back cut but in its old slot, so looking up the full path in the
// result no longer matches it.
DocumentIndex DocumentIndex::asWritten() const {
  const std::string bytes = image();
  DocumentIndex written;
  written.readImage(bytes.data(), bytes.size());
  return written;
}

void DocumentIndex::writeCutDocumentIndex(const std::string& filePath,
                                          WrittenBytes* written) const {
  const std::string image = this->image();
  if (written != nullptr) written->add(image);
  AtomicFile file = AtomicFile::create(filePath);
  if (!file.write(image) || !file.commit()) {
    failWith({.kind = ErrorKind::kOutputFileFailed,
              .path = filePath,
              .errorNumber = file.errorCode(),
              .detail = file.errorDetail()});
  }
}

}  // namespace toolchain
