// TermRecord holds one vocabulary term: its number and its collection
// statistics. Records are created and owned by TermTrie; callers reach them
// through TermTrie::findTerm and TermTrie::recordById and may change their
// fields in place (the text is the trie's). A vocabulary holds millions of
// them, so a record keeps only what varies: 48 bytes.
#ifndef INDEX_MODEL_TERM_RECORD_H_
#define INDEX_MODEL_TERM_RECORD_H_

#include <cstdint>
#include <limits>
#include <string_view>

namespace toolchain {

struct TermRecord {
  // The term as first inserted (later spellings with the same key count on
  // this record and leave the text alone). A record of a TermTrie views the
  // trie's own copy, valid as long as the trie; a record made elsewhere
  // views what its maker says.
  std::string_view text;
  // Term number: the preorder rank given by TermTrie::numberTerms, or the
  // number read from a vocabulary file; 0 until then.
  int32_t termId = 0;
  // Counted occurrences of the term.
  int32_t occurrences = 0;
  // Sum of the occurrences of all terms numbered before this one.
  int32_t postingOffset = 0;
  // The running counter the file forms keep beside postingOffset: 0 for
  // every record, so it takes no room in one.
  static constexpr int32_t postingCursor = 0;
  // Document number of the latest counted occurrence.
  int32_t lastDocument = 0;
  // Number of document changes seen among counted occurrences, from 1.
  int32_t documentFrequency = 0;
  // Total length in tokens of the documents that contain the term.
  int32_t contextLength = 0;
  // Term weight computed by the model pass.
  float weight = 0.0f;
  // Flag of the latest insertion through TermTrie::addOccurrence.
  bool uncounted = false;
  // The term is one of the selected terms of the query weighting methods.
  bool selected = false;
};

// Counts one more occurrence of `record`'s term. The count saturates at the
// largest 32-bit value instead of overflowing (a count read from a
// vocabulary file may already be there). Every place that counts an
// occurrence goes through this one operation.
inline void countOccurrence(TermRecord& record) {
  if (record.occurrences < std::numeric_limits<int32_t>::max()) record.occurrences += 1;
}

}  // namespace toolchain

#endif  // INDEX_MODEL_TERM_RECORD_H_
