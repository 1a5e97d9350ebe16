// The model pass gives every vocabulary term its final weight. It reads the
// model file (one row of term counts per document) twice, a row at a time,
// each pass through a VectorLineInput of its own (index-store/vector_line_input.h).
//
// computeContextLengths stores for every term the total length (sum of the
// counts of a row, phrase entries included) of the documents whose rows hold
// it. computeTermWeights selects up to three frequent terms: the highest-
// numbered terms whose occurrences exceed termCount * 0.15 (truncated), the
// highest first; counts for every term in how many rows it appears together
// with each selected term; and scores it with the chi-square values
//   p = float(contextLength(g) / termCount)
//   expected = float(contextLength(m)) * p          (single precision)
//   chi = float((cooccurrence - expected)^2 / expected)  (double precision)
// over the selected terms g it shares a row with: weight = sum - max, the
// sum and the largest value taken in single precision in selection order.
//
// Only the termIds and counts of the rows are used. Memory is linear in the
// number of terms: the co-occurrence counters are kept only for the selected
// terms, so vocabularies of any size work. Context lengths are summed in 64
// bits and stored saturated to the 32-bit range; entries whose termId lies
// outside 0 .. termCount - 1 are ignored.
#ifndef INDEX_BUILDER_MODEL_PASS_H_
#define INDEX_BUILDER_MODEL_PASS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "index-store/term_trie.h"

// Most terms selected for the co-occurrence counts.
inline constexpr int kMaxSelectedTerms = 3;
// Fraction of termCount that a selected term's occurrences must exceed.
inline constexpr double kSelectionFraction = 0.15;

// Sets the contextLength of every term numbered 0 .. termCount - 1 of the
// numbered `vocabulary` from the model file at `modelPath`. A file that
// cannot be opened fails with "Error opening file\n" on standard error,
// status 1.
void computeContextLengths(TermTrie& vocabulary, const std::string& modelPath);

// The selected terms of `vocabulary` (above), highest term number first.
std::vector<int32_t> selectTerms(const TermTrie& vocabulary);

// Sets the weight of every term numbered 0 .. termCount - 1 from the model
// file at `modelPath` and returns the selected terms. Requires
// computeContextLengths to have run on the same file. Failure as for
// computeContextLengths.
std::vector<int32_t> computeTermWeights(TermTrie& vocabulary, const std::string& modelPath);

// The last steps of the two passes, for callers that form the integer sums
// themselves (the shard build sums them per shard): sets the contextLength
// of every term t of the numbered `vocabulary` to sums[t] held to the
// 32-bit range, and the weight of every term from cooccurrence[k][t], the
// rows that hold term t and selected[k] (selected as selectTerms gives
// them). The results are those of the passes over a model whose rows give
// these sums.
void setContextLengths(TermTrie& vocabulary, const std::vector<int64_t>& sums);
void setTermWeights(TermTrie& vocabulary, const std::vector<int32_t>& selected,
                    const std::vector<std::vector<int32_t>>& cooccurrence);

#endif  // INDEX_BUILDER_MODEL_PASS_H_
