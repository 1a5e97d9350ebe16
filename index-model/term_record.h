// TermRecord holds one vocabulary term: its number and its collection
// statistics. Records are created and owned by TermTrie; callers reach them
// through TermTrie::findTerm and TermTrie::recordById and may change their
// fields in place.
#ifndef INDEX_MODEL_TERM_RECORD_H_
#define INDEX_MODEL_TERM_RECORD_H_

#include <cstdint>
#include <limits>
#include <string>

namespace toolchain {

struct TermRecord {
  // The term as first inserted (later spellings with the same key count on
  // this record and leave the text alone).
  std::string text;
  // Term number: the preorder rank given by TermTrie::numberTerms, or the
  // number read from a vocabulary file; 0 until then.
  int32_t termId = 0;
  // Counted occurrences of the term.
  int32_t occurrences = 0;
  // Sum of the occurrences of all terms numbered before this one.
  int32_t postingOffset = 0;
  // Running counter kept beside postingOffset for callers that walk postings.
  int32_t postingCursor = 0;
  // Document number of the latest counted occurrence.
  int32_t lastDocument = 0;
  // Number of document changes seen among counted occurrences, from 1.
  int32_t documentFrequency = 0;
  // Flag of the latest insertion through TermTrie::addOccurrence.
  bool uncounted = false;
  // The term is one of the selected terms of the query weighting methods.
  bool selected = false;
  // Total length in tokens of the documents that contain the term.
  int32_t contextLength = 0;
  // Term weight computed by the model pass.
  float weight = 0.0f;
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
