// DocumentIndex gives every document its document number: a fixed table of
// 30011 slots of document paths with open addressing, where a document's
// number is the slot that holds its path. The index builder inserts paths and
// finds them again; the query builder loads the table from a docindex file,
// the raw image of 30011 slots of 101 bytes.
//
// Slots hold std::string, so paths of any length live in memory; only the
// file image limits a path to 100 bytes. An empty slot is free.
#ifndef INDEX_MODEL_DOCUMENT_INDEX_H_
#define INDEX_MODEL_DOCUMENT_INDEX_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace toolchain {

class WrittenBytes;

class DocumentIndex {
 public:
  // Slots in the table (a prime): document numbers run from 0 to 30010.
  static constexpr int kDocumentSlots = 30011;
  // Slots examined by one insertion or lookup at most.
  static constexpr int kMaxProbes = 15005;
  // Bytes per slot in the docindex file: a path of up to 100 bytes and zeros.
  static constexpr int kSlotBytes = 101;
  static constexpr size_t kImageBytes = size_t{kDocumentSlots} * kSlotBytes;

  // All slots free.
  DocumentIndex();

  // The first slot examined for `path`: h = (h * 128 + b) mod 30011 over the
  // bytes b taken as signed values, kept in 0..30010 (a negative remainder
  // gets 30011 added; ASCII paths never have one).
  static int hashPath(std::string_view path);

  // The slot examined after `slot` when `examined` slots (1, 2, ...) have
  // been examined: (slot + examined^2) mod 30011.
  static int nextProbe(int slot, int examined);

  // Stores `path` in the first free slot of its probe sequence and returns
  // the slot. No check for an equal path is made: a second insertion takes a
  // second slot. When the first 15005 slots of the sequence are all taken,
  // fails with "Error: Hashing failed in document index insertion ('<path>')\n"
  // on standard error, status 1.
  int insertDocument(std::string_view path);

  // insertDocument without the failure: the slot that took `path`, or -1
  // (nothing stored) when the first 15005 slots of its sequence are taken.
  int tryInsertDocument(std::string_view path);

  // The first slot of `path`'s probe sequence that holds exactly `path`, or
  // -1 when a free slot comes first. Fails with "Error: Hashing failed in
  // document index lookup ('<path>')\n" on standard error, status 1, when
  // 15005 slots hold neither.
  int lookupDocument(std::string_view path) const;

  // The path held by `slot`; empty when the slot is free or not in 0..30010.
  std::string_view slotPath(int slot) const;

  // Replaces the table by the image in the file at `filePath`, opened
  // read-only: slot i is the bytes 101*i .. 101*i+100 up to the first zero
  // byte (all 101 when there is none). A shorter file leaves the slots it
  // does not cover free; bytes after the image are not read. A file that
  // cannot be opened fails with "Error: Unable to open document index file.\n"
  // on standard error, status 1.
  void loadDocumentIndex(const std::string& filePath);

  // Writes the 3,031,111-byte image of the table to `filePath`. A path longer
  // than 100 bytes has no place in the image: then nothing is written and the
  // call fails with "Error: document path longer than 100 bytes ('<path>')\n"
  // on standard error, status 1. A file that cannot be opened or written
  // fails with "Error opening file: <filePath>\n" on standard output,
  // status -1. With `written`, the bytes are measured as they are written.
  void writeDocumentIndex(const std::string& filePath, WrittenBytes* written = nullptr) const;

  // Writes the image as writeDocumentIndex does, but a path longer than 100
  // bytes is cut to its first 100 bytes instead of failing (its slot stays
  // taken; the full path must be kept elsewhere). Failures to open or write
  // as for writeDocumentIndex.
  void writeCutDocumentIndex(const std::string& filePath, WrittenBytes* written = nullptr) const;

  // The table as its file gives it back: the image writeCutDocumentIndex
  // writes, read as loadDocumentIndex reads it.
  DocumentIndex asWritten() const;

 private:
  // The image writeCutDocumentIndex writes.
  std::string image() const;
  // Replaces the table by the `size` bytes of an image at `bytes`, as
  // loadDocumentIndex reads a file of them.
  void readImage(const char* bytes, size_t size);

  std::vector<std::string> slots_;
};

}  // namespace toolchain

#endif  // INDEX_MODEL_DOCUMENT_INDEX_H_
