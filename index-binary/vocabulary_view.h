// VocabularyView is how the query programs read the vocabulary of an index:
// a lexicon (lexicon_file.h), mapped from the index's lexicon file or, for an
// index made before lexicon files, made in memory from its vocabulary file
// when the index is opened, so that every lookup takes one path. A view is a
// small handle: copy it freely; the lexicon must outlive it. A view makes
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

namespace toolchain {

class VocabularyView {
 public:
  explicit VocabularyView(const LexiconFile& lexicon)
      : lexicon_(&lexicon), made_(std::make_shared<Made>()) {}

  // The record of the key of `text`, or nullptr. Records stay valid as long
  // as this view or a copy of it.
  const TermRecord* findTerm(std::string_view text) const;
  // The termId of that record, or -1.
  int32_t getTermId(std::string_view text) const;
  // The record numbered `termId`, or nullptr.
  const TermRecord* recordById(int32_t termId) const;
  // Number of records (distinct keys).
  int32_t recordCount() const;

  // Incremental lookup: a position stands for a key prefix (the lexicon's
  // range of the keys that begin with it); descending piece by piece from
  // rootPosition() finds what findTerm finds for the whole key.
  struct Position {
    uint32_t low = UINT32_MAX;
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
  // The records a view made, by entry.
  struct Made {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::unique_ptr<TermRecord>> records;
  };
  // The record of the lexicon's entry `entry` (nullptr for kNone).
  const TermRecord* recordOf(uint32_t entry) const;

  const LexiconFile* lexicon_;
  std::shared_ptr<Made> made_;
};

}  // namespace toolchain

#endif  // INDEX_BINARY_VOCABULARY_VIEW_H_
