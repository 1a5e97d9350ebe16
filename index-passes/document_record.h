// DocumentRecord is what pass 1 keeps of one document for pass 2: the
// document's tokens in scan order as numbers of its distinct texts, and each
// distinct text once, numbered in the order of its first token. Pass 2 reads
// the tokens back from it instead of scanning the document again, so the
// record must hold every token the scanner gave (stopwords included: the
// phrase step looks at all tokens).
//
// The bytes: the number of distinct texts, each text as its length and its
// bytes, the number of tokens, and each token's number; every number and
// length is an unsigned LEB128 varint (one byte below 128). Two tokens with
// the same text may also carry two numbers (a writer that does not remember
// every text); the reader gives the same tokens either way.
#ifndef INDEX_BUILDER_DOCUMENT_RECORD_H_
#define INDEX_BUILDER_DOCUMENT_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace toolchain {

class DocumentRecord {
 public:
  // Starts an empty record.
  void clear() {
    texts_.clear();
    tokens_.clear();
    text_count_ = 0;
    token_count_ = 0;
  }

  // Adds the distinct text `text` and returns its number (0, 1, ...).
  uint32_t addText(std::string_view text) {
    appendVarint(texts_, text.size());
    texts_.append(text);
    return text_count_++;
  }

  // Appends a token whose text has the number `number`.
  void addToken(uint32_t number) {
    appendVarint(tokens_, number);
    ++token_count_;
  }

  // Writes the record's bytes to `out` (replacing what it held) and starts
  // an empty record.
  void finish(std::string& out);

  // Appends `value` to `out` as a varint.
  static void appendVarint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
      out.push_back(static_cast<char>((value & 0x7f) | 0x80));
      value >>= 7;
    }
    out.push_back(static_cast<char>(value));
  }

  // Reads the varint at `at` of `bytes` into `value`, moves `at` past it and
  // returns true; false when it runs past the end or over ten bytes.
  static bool readVarint(std::string_view bytes, size_t& at, uint64_t& value);

  // True when `bytes` are one whole record: every varint ends within ten
  // bytes, every text within the record, every token names one of its
  // texts, and nothing follows the last token. Bytes that were out of this
  // program's hands (a scratch file read back) are checked with it before a
  // Reader reads them.
  static bool wellFormed(std::string_view bytes);

  // Reads the bytes of one record in order. Every read requires bytes left;
  // the bytes come from this program's own writer (or passed wellFormed).
  class Reader {
   public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    uint64_t varint() {
      uint64_t value = 0;
      for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes_[at_++]);
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) return value;
      }
    }
    // Bytes not read yet.
    size_t left() const { return bytes_.size() - at_; }
    std::string_view text() {
      const size_t length = varint();
      std::string_view text = bytes_.substr(at_, length);
      at_ += length;
      return text;
    }

   private:
    std::string_view bytes_;
    size_t at_ = 0;
  };

 private:
  std::string texts_;
  std::string tokens_;
  uint32_t text_count_ = 0;
  uint64_t token_count_ = 0;
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_DOCUMENT_RECORD_H_
