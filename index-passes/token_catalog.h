// TokenCatalog remembers, for every distinct token text that the postings
// pass meets (as the scanner gives it, before stemming), what they need to know
// about it: the vocabulary record of its stem, whether it is in the current
// stopword table, and the vocabulary position after its key and one blank
// (where the phrase windows that start with it continue). Each answer is
// worked out the first time it is asked for and then read back, so a run
// stems each distinct word, looks it up in the stopword table and walks the
// vocabulary for it once instead of at every occurrence.
//
// The answers are those of the direct computations: stemWord
// (text-analysis/porter_stemmer.h) and a vocabulary lookup of the stem
// (a token whose stem is empty has no term), StopwordTable::contains, and
// TermTrie::descend from the root through the text and " ". Records stay
// valid since the vocabulary never releases one and a key's record never
// changes once it exists; stopword answers are kept per table version;
// positions must only be asked for once the vocabulary is complete.
//
// Memory is bounded: texts longer than kMaxTokenBytes and texts beyond the
// first kMaxEntries are not remembered but worked out at every call.
#ifndef INDEX_BUILDER_TOKEN_CATALOG_H_
#define INDEX_BUILDER_TOKEN_CATALOG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index-model/term_record.h"
#include "index-model/term_trie.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

// The stopword table that removal uses for the current file, with its
// version (hashedStopwordTable); no table means no stopword removal.
struct StopwordCheck {
  const StopwordTable* table = nullptr;
  uint32_t version = 0;
};

// What the postings pass needs to know about one token text.
struct TokenFacts {
  const TermRecord* record;       // the record of its stem, nullptr when none
  TermTrie::Position afterBlank;  // vocabulary position after its key and a blank
  bool stopword;                  // in the stopword table (false without a table)
};

class TokenCatalog {
 public:
  static constexpr size_t kMaxEntries = size_t{1} << 20;
  static constexpr size_t kMaxTokenBytes = 64;
  static_assert(kMaxTokenBytes < 255, "an entry keeps the length in one byte");

  TokenCatalog() = default;
  TokenCatalog(const TokenCatalog&) = delete;
  TokenCatalog& operator=(const TokenCatalog&) = delete;

  // The facts of `token`; `vocabulary` must be complete (a record found
  // missing is remembered as missing). Adds nothing to the vocabulary.
  TokenFacts factsOf(std::string_view token, TermTrie& vocabulary, StopwordCheck stopwords);

  // Number of texts remembered.
  size_t size() const { return entry_count_; }

 private:
  // Texts of up to kInlineBytes bytes are kept in the entry itself (one
  // memory access per lookup), longer ones in arena_ (offset in `bytes`).
  static constexpr size_t kInlineBytes = 14;
  static constexpr uint8_t kRecordKnown = 1;
  static constexpr uint8_t kPositionKnown = 2;
  static constexpr uint8_t kStopword = 4;

  struct Entry {
    uint64_t fingerprint = 0;
    TermRecord* record = nullptr;
    TermTrie::Position afterBlank = 0;
    uint32_t stopwordVersion = 0;  // 0: not looked up yet
    uint8_t state = 0;             // 0: free; else the text's length plus one
    uint8_t flags = 0;
    char bytes[kInlineBytes] = {};
  };

  std::string_view textOf(const Entry& entry) const;
  // The entry of `token`, created when there is room; nullptr when the text
  // is not remembered. Valid until the next call.
  Entry* entryOf(std::string_view token);
  void grow();
  // The record of the stem of `token`.
  TermRecord* resolve(std::string_view token, TermTrie& vocabulary);
  // Keeps the outcome of the last resolve(), `record`, in `entry`.
  void keep(Entry& entry, TermRecord* record) const;
  // The stopword answer of `entry` (of `token`) for `stopwords`.
  bool stopwordOf(Entry* entry, std::string_view token, StopwordCheck stopwords);
  TermTrie::Position afterBlankOf(Entry* entry, std::string_view token, const TermTrie& vocabulary);

  std::vector<Entry> entries_;  // open addressing, size a power of two
  size_t entry_count_ = 0;
  std::string arena_;
  std::string stem_;
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_TOKEN_CATALOG_H_
