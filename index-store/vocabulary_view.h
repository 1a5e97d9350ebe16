// VocabularyView is how the query programs read the vocabulary of an index:
// the terms as a TermTrie holds them after reading the vocabulary file, or
// as a mapped lexicon file (lexicon_file.h) holds the same records. Every
// lookup gives the same record fields either way. A view is a small handle:
// copy it freely; what it views must outlive it.
#ifndef INDEX_STORE_VOCABULARY_VIEW_H_
#define INDEX_STORE_VOCABULARY_VIEW_H_

#include <cstdint>
#include <string_view>

#include "index-store/lexicon_file.h"
#include "index-store/term_record.h"
#include "index-store/term_trie.h"

namespace toolchain {

class VocabularyView {
 public:
  // A view of `trie` (implicit, so code and tests that hold a trie pass it
  // where a view is taken).
  VocabularyView(const TermTrie& trie) : trie_(&trie) {}  // NOLINT(google-explicit-constructor)
  explicit VocabularyView(const LexiconFile& lexicon) : lexicon_(&lexicon) {}

  // The record of the key of `text`, or nullptr. Records stay valid as long
  // as what the view views.
  const TermRecord* findTerm(std::string_view text) const;
  // The termId of that record, or -1.
  int32_t getTermId(std::string_view text) const;
  // The record numbered `termId`, or nullptr.
  const TermRecord* recordById(int32_t termId) const;
  // Number of records (distinct keys).
  int32_t recordCount() const;

  // Incremental lookup (TermTrie's descend and recordAt): a position stands
  // for a key prefix; descending piece by piece from rootPosition() finds
  // what findTerm finds for the whole key.
  struct Position {
    uint32_t low = UINT32_MAX;  // the trie's node, or the lexicon's range
    uint32_t high = 0;
    uint32_t depth = 0;
    // False when no key continues this way.
    bool valid() const { return low != UINT32_MAX; }
  };
  Position rootPosition() const;
  Position descend(Position position, std::string_view piece) const;
  // The record whose key ends at `position`, or nullptr.
  const TermRecord* recordAt(Position position) const;

 private:
  const TermTrie* trie_ = nullptr;
  const LexiconFile* lexicon_ = nullptr;
};

}  // namespace toolchain

#endif  // INDEX_STORE_VOCABULARY_VIEW_H_
