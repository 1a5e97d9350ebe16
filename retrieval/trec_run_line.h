// TREC run lines, the form in which marlet writes its rankings:
// "qid Q0 docno rank score marlet", one line per ranked document. qid and
// docno are base names of file paths with their white-space bytes replaced,
// so each is exactly one field.
#ifndef RETRIEVAL_TREC_RUN_LINE_H_
#define RETRIEVAL_TREC_RUN_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace toolchain {

// The run tag in the last field of every line: of a single ranking, and of a
// ranking after query expansion by RM3 or Bo1.
inline constexpr std::string_view kRunTag = "marlet";
inline constexpr std::string_view kRm3RunTag = "marlet-rm3";
inline constexpr std::string_view kBo1RunTag = "marlet-bo1";

// The last component of `path` (the text after its last "/"), with every
// blank, tab, newline, vertical tab, form feed and carriage return replaced
// by "_".
std::string runName(std::string_view path);

// Significant digits of a score that read back as the value ranked: a
// single-precision dot product needs 9, a double-precision BM25 score 17.
inline constexpr int kDotProductScoreDigits = 9;
inline constexpr int kBm25ScoreDigits = 17;

// Appends one run line to `out`: `queryId`, " Q0 ", `docno`, `rank`, the
// score in the general format with `scoreDigits` significant digits and the
// run tag, separated by blanks and ended by a newline.
void appendRunLine(std::string& out, std::string_view queryId, std::string_view docno, int32_t rank,
                   double score, int scoreDigits, std::string_view tag = kRunTag);

}  // namespace toolchain

#endif  // RETRIEVAL_TREC_RUN_LINE_H_
