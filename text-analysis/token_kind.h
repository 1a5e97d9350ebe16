// TokenKind names the kinds of token the tool chain tells apart: what the
// scanner makes of a run of bytes, the entries of a stopword table and the
// phrases found against the vocabulary. The numbers are fixed: token lists
// and the scanner carry a kind as a plain 32-bit integer (the scanner
// returns it as its token value, where 0 would mean the input's end, so the
// scanner never makes kind 0), and stopword removal and the tests select
// tokens by these values. The enumeration is unscoped so that a kind is such
// an integer wherever one is expected.
#ifndef TEXT_ANALYSIS_TOKEN_KIND_H_
#define TEXT_ANALYSIS_TOKEN_KIND_H_

#include <cstdint>

namespace toolchain {

enum TokenKind : int32_t {
  kQueryPhraseToken = 0,      // query phrase the vocabulary knows
  kStopwordEntryToken = 1,    // entry of a loaded stopword table
  kWordToken = 2,             // word, number or path-like word
  kCompoundToken = 4,         // hyphenated compound; stopword list word
  kReservedWordToken = 5,     // never produced; removal treats it as a word
  kApostropheWordToken = 10,  // word whose apostrophes were deleted
  kDocumentPhraseToken = 11,  // document phrase the vocabulary knows
};

}  // namespace toolchain

#endif  // TEXT_ANALYSIS_TOKEN_KIND_H_
