// VocabularyFile reads and writes the two file forms of a vocabulary
// (TermTrie):
// - the term weight file, tarnix's output: one line per term in termId
//   order, the text, one blank and the weight;
// - the vocabulary file of an index directory, which marlet and search
//   load: per term in termId order text, termId, occurrences,
//   postingOffset, documentFrequency, uncounted, selected, contextLength and
//   weight, separated by single blanks, flags as 0 or 1. The file form
//   cannot hold a blank, tab, newline or carriage return inside a term, so
//   those bytes are written as a byte of the same key ('/' for a blank, '#'
//   for the others); a record of the empty text has no file form and is
//   left out.
// Weights use the 6-significant-digit general format (weight_format.h).
//
// The writers take a numbered vocabulary and write it as numbered: giving
// the terms their numbers is the vocabulary's own work (numberTerms).
#ifndef INDEX_MODEL_VOCABULARY_FILE_H_
#define INDEX_MODEL_VOCABULARY_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "index-model/term_trie.h"
#include "index-text/written_bytes.h"

namespace toolchain {

class VocabularyFile {
 public:
  // Writes the term weight file of `vocabulary` to `path`, replacing it when
  // complete. Requires every record numbered by the last numberTerms
  // (std::logic_error otherwise). A file that cannot be opened or written
  // fails with "Error opening file: <path>\n" on standard output, status -1.
  // The lines are formatted on `jobs` threads and written in termId order.
  static void writeTermWeights(const TermTrie& vocabulary, const std::string& path, int jobs = 1);

  // Writes the vocabulary file of `vocabulary` to `path`, as
  // writeTermWeights does (same requirement and failures). With `written`,
  // its bytes are measured as they are written.
  static void write(const TermTrie& vocabulary, const std::string& path, int jobs = 1,
                    WrittenBytes* written = nullptr);

  // Appends `text` in its file form: the bytes the file cannot hold inside
  // a term replaced by bytes of the same key.
  static void appendFileForm(std::string& out, std::string_view text);

  // The vocabulary that read() gives for the file write() makes of the
  // numbered `vocabulary`, made from the records without any text: the
  // texts in their file form, the weights as their digits read back, the
  // fields the file does not hold as a new record has them, and the
  // records found by their numbers. `vocabulary` is not changed.
  static TermTrie asRead(const TermTrie& vocabulary);

  // Reads the vocabulary file at `path` into `vocabulary`: each line's nine
  // fields (split at runs of blanks and tabs, extra fields ignored)
  // overwrite the record of its first field, which is created when new; a
  // later line for the same key wins. Lines with fewer than nine fields are
  // skipped and reported in one warning line on standard error; blank lines
  // are skipped silently. A file that cannot be opened fails with "Error in
  // opening file\n" on standard error, status 1. Afterwards the records are
  // found by the numbers the file gave (TermTrie::indexGivenNumbers);
  // termCount() is not changed.
  //
  // The lines are parsed a block at a time on `jobs` threads and then take
  // effect in file order, so the vocabulary is the same for every `jobs`.
  // Returns the number of lines skipped.
  static int64_t read(const std::string& path, TermTrie& vocabulary, int jobs = 1);

  // The warning read prints for `skipped` (> 0) skipped lines.
  static void warnSkippedLines(int64_t skipped);
};

}  // namespace toolchain

#endif  // INDEX_MODEL_VOCABULARY_FILE_H_
