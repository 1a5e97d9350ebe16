// The model pass gives every vocabulary term its final weight from the
// integer sums of the document rows (model_sums.h forms them, in one build
// or shard by shard):
// - the context length of a term: the total length (sum of the counts of a
//   row, phrase entries included) of the documents whose rows hold it;
// - the selected terms: up to three frequent terms, the highest-numbered
//   terms whose occurrences exceed termCount * 0.15 (truncated), the highest
//   first;
// - per selected term g and term m, the rows that hold both.
// Each term is scored with the chi-square values
//   p = float(contextLength(g) / termCount)
//   expected = float(contextLength(m)) * p          (single precision)
//   chi = float((cooccurrence - expected)^2 / expected)  (double precision)
// over the selected terms g it shares a row with: weight = sum - max, the
// sum and the largest value taken in single precision in selection order.
//
// Memory is linear in the number of terms: the co-occurrence counts are kept
// only for the selected terms, so vocabularies of any size work. Context
// lengths are summed in 64 bits and stored saturated to the 32-bit range.
#ifndef INDEX_BUILDER_MODEL_PASS_H_
#define INDEX_BUILDER_MODEL_PASS_H_

#include <cstdint>
#include <vector>

#include "index-model/term_trie.h"

namespace toolchain {

// Most terms selected for the co-occurrence counts.
inline constexpr int kMaxSelectedTerms = 3;
// Fraction of termCount that a selected term's occurrences must exceed.
inline constexpr double kSelectionFraction = 0.15;

// The selected terms of `vocabulary` (above), highest term number first.
std::vector<int32_t> selectTerms(const TermTrie& vocabulary);

// Sets the contextLength of every term t of the numbered `vocabulary` to
// sums[t] held to the 32-bit range.
void setContextLengths(TermTrie& vocabulary, const std::vector<int64_t>& sums);
// Sets the weight of every term t of the numbered `vocabulary` from
// cooccurrence[k][t], the rows that hold term t and selected[k] (selected as
// selectTerms gives them), and the context lengths setContextLengths set.
void setTermWeights(TermTrie& vocabulary, const std::vector<int32_t>& selected,
                    const std::vector<std::vector<int32_t>>& cooccurrence);

}  // namespace toolchain

#endif  // INDEX_BUILDER_MODEL_PASS_H_
