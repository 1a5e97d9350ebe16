// Thesaurus holds the weighted synonym pairs of a thesaurus file, filed under
// the vocabulary's term numbers. marlet loads it once, after the vocabulary,
// and asks it one question while weighting queries: whether a term has any
// entry (hasSynonyms). Such terms are left out of a query vector's length.
//
// A thesaurus file has one pair per line: the head word (which may hold
// blanks), one character (normally a blank) that is dropped, "(", the weight
// up to the next blank (text after the number in it, such as ")", is
// ignored), one blank, and the synonym, which runs to the end of the line.
// Every pair is filed in both directions; words are matched against the
// vocabulary exactly as written (no case folding, no stemming; a blank
// matches a "/" of a term).
//
// The table has kThesaurusSlots slots, indexed directly by term number, so
// only terms numbered 0 to 30010 can hold entries.
#ifndef RETRIEVAL_THESAURUS_H_
#define RETRIEVAL_THESAURUS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index-binary/vocabulary_view.h"
#include "retrieval/thesaurus_slot.h"

namespace toolchain {

class Thesaurus {
 public:
  static constexpr int32_t kThesaurusSlots = 30011;

  // An empty table that places words by their numbers in `vocabulary`, which
  // must outlive the thesaurus and is only read.
  explicit Thesaurus(VocabularyView vocabulary);
  Thesaurus(const Thesaurus&) = delete;
  Thesaurus& operator=(const Thesaurus&) = delete;

  // Reads the file at `path` line by line and hands each line to
  // parseThesaurusLine. A line is read whole, whatever its length; its
  // newline and a carriage return at its end are removed when present, so
  // the last line of a file without a final newline keeps its last
  // character. A path
  // that cannot be opened, or names a directory, leaves the table as it is,
  // without a message.
  void loadThesaurus(const std::string& path);

  // Splits one line (without its line end) into head word, weight and
  // synonym and files the pair under both words (once when the two are
  // equal). Opening parentheses at the start of the line are skipped; the
  // head word is the text before the next "(" less its last character; the
  // weight piece follows the "(" (after any blanks) up to the next blank and
  // is read as a decimal real by the leading-digits rule (no number: 0); the
  // synonym is the rest after that blank. A line is skipped when it has no
  // "(", when its head word is empty, when no blank follows the weight piece
  // or when the synonym is empty.
  void parseThesaurusLine(std::string_view line);

  // Files the entry (synonym, weight, the synonym's term number or -1) under
  // the term number of `headWord`. Nothing is filed when `headWord` is no
  // vocabulary term or its number lies outside 0 to 30010. The first entry of
  // a slot sets the slot's head word and head term number; later ones are
  // appended in order, duplicates included.
  void addSynonym(std::string_view headWord, std::string_view synonym, float weight);

  // True when `termId` lies in 0 to 30010 and its slot holds an entry.
  bool hasSynonyms(int32_t termId) const;

  // The slot of `termId`, or nullptr when `termId` lies outside 0 to 30010.
  const ThesaurusSlot* slot(int32_t termId) const;

 private:
  static bool inRange(int32_t termId) { return termId >= 0 && termId < kThesaurusSlots; }

  VocabularyView vocabulary_;
  std::vector<ThesaurusSlot> slots_;
};

}  // namespace toolchain

#endif  // RETRIEVAL_THESAURUS_H_
