/*
 * Turns a plain, gzip or Zstandard file into one stream of decompressed bytes. read() takes
 * compressed bytes from a fixed buffer that refill() loads once it is used up, and decodes until
 * some output appears or the stream ends. For gzip, read() first saves a checkpoint, which a later
 * CompressedInput on the same file can hand to skip() to start near an offset. The count of bytes
 * produced ties these together: it places the checkpoints, limits reads after stopAt() and is set
 * anew by a seek or resume.
 */
#include "record-input/compressed_input.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/fatal_error.h"

namespace toolchain {

namespace {

// The size of the compressed buffer, and so the bound on a checkpoint's pending bytes, which
// skip() copies back into such a buffer.
constexpr size_t kInputBytes = 1 << 18;

bool endsWith(const std::string& text, const char* suffix) {
  const size_t length = std::strlen(suffix);
  // The size test comes first because the subtraction would wrap for a text shorter than the
  // suffix.
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

// The state of one decompression: a zlib stream or a Zstandard stream, and
// whether the last frame or member ended cleanly.
struct CompressedInput::Decoder {
  // Zeroed, so zlib finds null allocators and uses its own.
  z_stream gzip{};
  // True while `gzip` owns a live inflate state, which the destructor must then end.
  bool gzipReady = false;
  ZSTD_DStream* zstd = nullptr;
  // Decoding is between members or frames (nothing owed yet).
  bool atBoundary = true;
  ~Decoder() {
    if (gzipReady) inflateEnd(&gzip);
    if (zstd != nullptr) ZSTD_freeDStream(zstd);
  }
};

// The state of a gzip stream at one point: the decompressor (a copy made by
// inflateCopy), where the compressed file stood, the compressed bytes read
// but not yet decoded, and how many decompressed bytes came before.
struct CompressedInput::Checkpoint {
  Checkpoint() = default;
  // A plain member copy would share one inflate state between two streams, and both destructors
  // would end it.
  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;
  ~Checkpoint() {
    if (ready) inflateEnd(&gzip);
  }
  z_stream gzip{};
  bool ready = false;
  bool atBoundary = true;
  // This position lies behind the `pending` bytes, which had already been read from the file.
  off_t fileOffset = 0;
  std::string pending;
  uint64_t produced = 0;
};

namespace {

// Checkpoints kept: enough that the one before a record that a reader's
// buffer still holds is among them.
constexpr size_t kKeptCheckpoints = 4;

}  // namespace

CompressedInput::Kind CompressedInput::kindOf(const std::string& path) {
  if (endsWith(path, ".gz")) return Kind::kGzip;
  if (endsWith(path, ".zst")) return Kind::kZstd;
  return Kind::kPlain;
}

CompressedInput::CompressedInput(const std::string& path)
    : path_(path), kind_(kindOf(path)), file_(File::openForReading(path)) {
  // Without a decoder, read() must return before it reaches the decoding part: it does so for a
  // file that is not open and for a plain one.
  if (!file_.isOpen() || kind_ == Kind::kPlain) return;
  decoder_ = std::make_unique<Decoder>();
  in_ = std::make_unique<char[]>(kInputBytes);
  if (kind_ == Kind::kGzip) {
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    if (inflateInit2(&decoder_->gzip, 16 + MAX_WBITS) != Z_OK) fail("out of memory");
    decoder_->gzipReady = true;
  } else {
    decoder_->zstd = ZSTD_createDStream();
    if (decoder_->zstd == nullptr) fail("out of memory");
  }
}

CompressedInput::~CompressedInput() = default;

void CompressedInput::fail(const std::string& reason) const {
  failWith({.kind = ErrorKind::kCompressedInputUnread, .path = path_, .value = reason});
}

// Loads the buffer only when it is fully used, so undecoded bytes are not overwritten. False means
// the end of the file, and in_eof_ keeps that answer for later calls.
bool CompressedInput::refill() {
  if (in_begin_ < in_end_) return true;
  if (in_eof_) return false;
  in_begin_ = 0;
  in_end_ = std::fread(in_.get(), 1, kInputBytes, file_.get());
  if (std::ferror(file_.get())) fail(std::strerror(errno));
  if (in_end_ == 0) in_eof_ = true;
  return in_end_ > 0;
}

void CompressedInput::stopAt(uint64_t end) {
  end_ = end;
  // setvbuf has to come before any other operation on the stream, hence the rule on call order.
  if (file_.isOpen() && kind_ == Kind::kPlain) std::setvbuf(file_.get(), nullptr, _IONBF, 0);
}

size_t CompressedInput::read(char* out, size_t capacity) {
  if (end_ != UINT64_MAX) {
    // With end_ 100 and produced_ 90, a capacity of 64 becomes 10. The inner min gives 0 instead
    // of a wrapped difference once produced_ is past end_.
    capacity = static_cast<size_t>(std::min<uint64_t>(capacity, end_ - std::min(end_, produced_)));
  }
  if (!file_.isOpen() || capacity == 0) return 0;
  if (kind_ == Kind::kPlain) {
    const size_t got = std::fread(out, 1, capacity, file_.get());
    if (got == 0 && std::ferror(file_.get())) fail(std::strerror(errno));
    produced_ += got;
    return got;
  }
  Decoder& decoder = *decoder_;
  if (kind_ == Kind::kGzip) {
    // Taken before this read decodes anything, so the state, the pending bytes and produced_
    // describe the same point. If the copy fails, the read goes on without a checkpoint.
    auto checkpoint = std::make_shared<Checkpoint>();
    if (inflateCopy(&checkpoint->gzip, &decoder.gzip) == Z_OK) {
      checkpoint->ready = true;
      checkpoint->atBoundary = decoder.atBoundary;
      checkpoint->fileOffset = ftello(file_.get());
      checkpoint->pending.assign(in_.get() + in_begin_, in_end_ - in_begin_);
      checkpoint->produced = produced_;
      // Dropping from the front keeps the list in rising order of `produced`, on which
      // checkpointBefore() relies. A dropped checkpoint lives on while a caller still shares it.
      if (checkpoints_.size() == kKeptCheckpoints) checkpoints_.erase(checkpoints_.begin());
      checkpoints_.push_back(std::move(checkpoint));
    }
  }
  size_t produced = 0;
  // A header or trailer can use up input and give no output; returning 0 then would look like the
  // end of the stream.
  while (produced == 0) {
    if (!refill()) {
      // A stream that stops inside a member or frame is truncated.
      if (!decoder.atBoundary) fail("the compressed stream is truncated");
      return 0;
    }
    if (kind_ == Kind::kGzip) {
      z_stream& z = decoder.gzip;
      z.next_in = reinterpret_cast<Bytef*>(in_.get() + in_begin_);
      z.avail_in = static_cast<uInt>(in_end_ - in_begin_);
      z.next_out = reinterpret_cast<Bytef*>(out);
      // avail_out is narrower than size_t on 64-bit platforms, so a huge capacity is cut to 1 GiB;
      // the caller simply gets fewer bytes.
      z.avail_out = static_cast<uInt>(capacity > (1u << 30) ? (1u << 30) : capacity);
      const uInt before = z.avail_out;
      decoder.atBoundary = false;
      // Z_BUF_ERROR only says that no progress was possible with the input and room given, so it
      // is not taken as corruption below.
      const int status = inflate(&z, Z_NO_FLUSH);
      produced = before - z.avail_out;
      in_begin_ = in_end_ - z.avail_in;
      if (status == Z_STREAM_END) {
        // Another member may follow.
        decoder.atBoundary = true;
        if (inflateReset(&z) != Z_OK) fail("the compressed stream is corrupt");
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        fail(std::string("the compressed stream is corrupt (") +
             (z.msg != nullptr ? z.msg : "inflate failed") + ")");
      }
    } else {
      ZSTD_inBuffer input{in_.get() + in_begin_, in_end_ - in_begin_, 0};
      ZSTD_outBuffer output{out, capacity, 0};
      const size_t status = ZSTD_decompressStream(decoder.zstd, &output, &input);
      if (ZSTD_isError(status)) {
        fail(std::string("the compressed stream is corrupt (") + ZSTD_getErrorName(status) + ")");
      }
      produced = output.pos;
      in_begin_ += input.pos;
      // Zstandard returns 0 once a frame is fully decoded and flushed; other values mean that more
      // is expected.
      decoder.atBoundary = status == 0;
    }
  }
  produced_ += produced;
  return produced;
}

std::shared_ptr<const CompressedInput::Checkpoint> CompressedInput::checkpointBefore(
    uint64_t offset) const {
  // Goes from newest to oldest: with checkpoints at 0, 1000 and 2000, offset 1500 gets the one at
  // 1000, which leaves the least to decode again.
  for (size_t at = checkpoints_.size(); at-- > 0;) {
    if (checkpoints_[at]->produced <= offset) return checkpoints_[at];
  }
  return nullptr;
}

void CompressedInput::skip(uint64_t offset, const std::shared_ptr<const Checkpoint>& from) {
  if (!file_.isOpen() || offset == 0) return;
  if (kind_ == Kind::kPlain) {
    if (fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) fail(std::strerror(errno));
    produced_ = offset;
    return;
  }
  // A checkpoint past `offset` would overshoot, as decoding cannot go back.
  if (from != nullptr && kind_ == Kind::kGzip && from->produced <= offset && produced_ == 0) {
    // Resume from the checkpoint: its decompressor, file position and
    // pending compressed bytes.
    // The copy goes straight into the decoder's stream: zlib's state points
    // back to the stream it belongs to.
    inflateEnd(&decoder_->gzip);
    decoder_->gzipReady = false;
    // inflateCopy takes a non-const source though it just reads it, so one checkpoint can serve
    // several resumes.
    if (inflateCopy(&decoder_->gzip, const_cast<z_stream*>(&from->gzip)) != Z_OK) {
      fail("out of memory");
    }
    decoder_->gzipReady = true;
    decoder_->atBoundary = from->atBoundary;
    if (fseeko(file_.get(), from->fileOffset, SEEK_SET) != 0) fail(std::strerror(errno));
    from->pending.copy(in_.get(), from->pending.size());
    in_begin_ = 0;
    in_end_ = from->pending.size();
    in_eof_ = false;
    produced_ = from->produced;
    // What is left is decoded and thrown away: for offset 5000 and a checkpoint at 4200, 800
    // bytes.
    offset -= from->produced;
  }
  std::unique_ptr<char[]> scratch = std::make_unique<char[]>(kInputBytes);
  while (offset > 0) {
    const size_t want = offset < kInputBytes ? static_cast<size_t>(offset) : kInputBytes;
    const size_t got = read(scratch.get(), want);
    if (got == 0) return;
    offset -= got;
  }
}

bool readDecompressed(const std::string& path, std::string& content) {
  CompressedInput input(path);
  content.clear();
  if (!input.isOpen()) return false;
  constexpr size_t kChunk = 1 << 20;
  for (;;) {
    const size_t used = content.size();
    content.resize(used + kChunk);
    // The content is grown before the read and trimmed to what came, so the last read, which gives
    // 0, leaves no padding behind.
    const size_t got = input.read(content.data() + used, kChunk);
    content.resize(used + got);
    if (got == 0) return true;
  }
}

bool readDecompressedRange(const std::string& path, uint64_t offset, size_t length,
                           std::string& content) {
  CompressedInput input(path);
  content.clear();
  if (!input.isOpen()) return false;
  input.skip(offset);
  content.resize(length);
  size_t filled = 0;
  // One read may give less than asked before the end, so it is repeated until the length is
  // reached or nothing comes.
  while (filled < length) {
    const size_t got = input.read(content.data() + filled, length - filled);
    if (got == 0) break;
    filled += got;
  }
  content.resize(filled);
  return true;
}

}  // namespace toolchain
