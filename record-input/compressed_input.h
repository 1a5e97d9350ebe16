// CompressedInput reads the bytes of one collection file as its user means
// them: a file whose name ends in ".gz" is inflated (gzip, any number of
// members one after the other), one ending in ".zst" is decompressed
// (Zstandard frames one after the other), any other file is read as it is.
// Reads go through a buffer of fixed size, so memory does not grow with the
// file. A corrupt or truncated stream is a fatal error naming the file.
#ifndef RECORD_INPUT_COMPRESSED_INPUT_H_
#define RECORD_INPUT_COMPRESSED_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file.h"

namespace toolchain {

class CompressedInput {
 public:
  enum class Kind { kPlain, kGzip, kZstd };

  // The kind the name of `path` says.
  static Kind kindOf(const std::string& path);

  // Opens `path`; isOpen() is false when it cannot be opened (errno tells
  // why), as File::openForReading.
  explicit CompressedInput(const std::string& path);
  CompressedInput(const CompressedInput&) = delete;
  CompressedInput& operator=(const CompressedInput&) = delete;
  ~CompressedInput();

  bool isOpen() const { return file_.isOpen(); }

  // Reads up to `capacity` decompressed bytes into `out` and returns how
  // many; 0 only at the end of the stream.
  //
  // Fatal conditions (FatalError, standard error, status 1): a read error,
  // or a corrupt or truncated compressed stream: "Error: cannot read
  // '<path>': <reason>\n".
  size_t read(char* out, size_t capacity);

  // Skips the first `offset` decompressed bytes of a stream not yet read (a
  // plain file seeks; a compressed one is decompressed up to there, or from
  // `from` when given: a checkpoint of this file at or before `offset`).
  // Same fatal conditions; a stream shorter than `offset` ends at its end.
  struct Checkpoint;
  void skip(uint64_t offset, const std::shared_ptr<const Checkpoint>& from = nullptr);

  // Ends the stream at decompressed byte `end` (the end of a shard's
  // records; UINT64_MAX: the file's end): read() gives nothing past it, and
  // a plain file is read unbuffered, so no byte outside what is asked for
  // (past the end, or before a skip's offset) is read from the file. Call
  // before any other operation.
  void stopAt(uint64_t end);

  // A gzip stream keeps a checkpoint at the start of each of the last few
  // reads: the decompressor's state there, from which skip() resumes
  // instead of decompressing from the start. The latest one at or before
  // decompressed byte `offset`, or null (a plain or Zstandard file, or none
  // kept that early).
  std::shared_ptr<const Checkpoint> checkpointBefore(uint64_t offset) const;

 private:
  struct Decoder;
  [[noreturn]] void fail(const std::string& reason) const;
  bool refill();

  std::string path_;
  Kind kind_;
  File file_;
  std::unique_ptr<Decoder> decoder_;
  std::unique_ptr<char[]> in_;  // compressed bytes read, not yet decoded
  size_t in_begin_ = 0;
  size_t in_end_ = 0;
  bool in_eof_ = false;
  uint64_t produced_ = 0;      // decompressed bytes handed out so far
  uint64_t end_ = UINT64_MAX;  // stopAt
  std::vector<std::shared_ptr<const Checkpoint>> checkpoints_;  // oldest first
};

// The whole decompressed content of `path`, for a document that is one
// compressed file; false when it cannot be opened. Fatal conditions as
// CompressedInput::read.
bool readDecompressed(const std::string& path, std::string& content);

// At most `length` decompressed bytes of `path` from byte `offset` (a
// record's text as search shows it); false when the file cannot be opened.
// Fatal conditions as CompressedInput::read.
bool readDecompressedRange(const std::string& path, uint64_t offset, size_t length,
                           std::string& content);

}  // namespace toolchain

#endif  // RECORD_INPUT_COMPRESSED_INPUT_H_
