// VocabularyView is how the query programs read the vocabulary of an index:
// the terms as a TermTrie holds them after reading the vocabulary file, or
// as a mapped lexicon file (lexicon_file.h) holds the same records. Every
// lookup gives the same record fields either way. A view is a small handle:
// copy it freely; what it views must outlive it. A view of a lexicon makes
// each record it hands out the first time and keeps it for itself and its
// copies, so that what a query looks up lives as long as that query's view
// (a search server's memory does not grow with the terms it has been asked
// for). A view and its copies may be used on several threads at once.
#ifndef INDEX_BINARY_VOCABULARY_VIEW_H_
#define INDEX_BINARY_VOCABULARY_VIEW_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "index-binary/lexicon_file.h"
#include "index-model/term_record.h"
#include "index-model/term_trie.h"

namespace toolchain {

class VocabularyView {
 public:
  // A view of `trie` (implicit, so code and tests that hold a trie pass it
  // where a view is taken).
  VocabularyView(const TermTrie& trie) : trie_(&trie) {}  // NOLINT(google-explicit-constructor)
  explicit VocabularyView(const LexiconFile& lexicon)
      : lexicon_(&lexicon), made_(std::make_shared<Made>()) {}

  // The record of the key of `text`, or nullptr. Records stay valid as long
  // as the trie, or as this view or a copy of it.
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
    uint32_t low = UINT32_MAX;  // the trie's position (low half), or the lexicon's range
    uint32_t high = 0;          // the trie's position (high half), or the range
    uint32_t depth = 0;
    // False when no key continues this way.
    bool valid() const { return low != UINT32_MAX; }
  };
  Position rootPosition() const;
  Position descend(Position position, std::string_view piece) const;
  // The record whose key ends at `position`, or nullptr.
  const TermRecord* recordAt(Position position) const;

 private:
  // The records a lexicon view made, by entry.
  struct Made {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::unique_ptr<TermRecord>> records;
  };
  // The record of the lexicon's entry `entry` (nullptr for kNone).
  const TermRecord* recordOf(uint32_t entry) const;

  const TermTrie* trie_ = nullptr;
  const LexiconFile* lexicon_ = nullptr;
  std::shared_ptr<Made> made_;
};

}  // namespace toolchain

#endif  // INDEX_BINARY_VOCABULARY_VIEW_H_
