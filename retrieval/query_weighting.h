// QueryWeighting turns one query into its weighted, length-normalised term
// vector (a QueryVector, which the caller writes or ranks with). It keeps no
// state between queries: one object serves every query of a run.
//
// A query vector holds the vocabulary terms among the query's processed
// tokens (after stopword removal and stemming) and the phrases of 2 to 8
// consecutive raw tokens (as scanned) that the vocabulary knows; each
// distinct term gets one weight by the formula that weightMethod selects
// (weight_method.h):
//
//   1: (tf / largest count) * (ln N - ln df)
//   2: ln((N - df + 0.5) / (df + 0.5)) * tf / (1.5 * qlen / avgqlen + 0.5 + tf)
//   3: (1 + ln tf) * (ln N - ln df) / (0.2 * qlen / avgqlen + 0.8)
//
// tf is the term's count in the query, df its document frequency (0 read as
// 1), N the number of model lines, qlen the number of processed tokens and
// avgqlen the mean of qlen over the query set. Formulas are evaluated in
// double precision from single-precision inputs (ln N as the single-precision
// logDocumentCount in methods 1 and 3, N as an integer in method 2) and stored
// in single precision. The weights are divided by the Euclidean length taken
// over the terms that have no thesaurus entry.
//
// Mended cases: a df above N counts as N in method 2; an empty model (N = 0)
// gives every term the weight 0; a weight that comes out NaN or infinite is 0;
// a vector whose sum of squares is 0 keeps its weights undivided.
#ifndef RETRIEVAL_QUERY_WEIGHTING_H_
#define RETRIEVAL_QUERY_WEIGHTING_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "index-binary/vocabulary_view.h"
#include "index-model/sparse_vector.h"
#include "index-model/term_record.h"
#include "retrieval/ir_method.h"
#include "retrieval/query_vector.h"
#include "retrieval/thesaurus.h"
#include "retrieval/weight_method.h"
#include "text-analysis/token_list.h"

namespace toolchain {

class QueryWeighting {
 public:
  // Phrase windows run over this many raw tokens.
  static constexpr int kShortestPhrase = 2;
  static constexpr int kLongestPhrase = 8;

  // `vocabulary` and `thesaurus` must outlive the object and are only read.
  // `irMethod` and `weightMethod` are the numbers of the command lines
  // (ir_method.h, weight_method.h); a `weightMethod` other than 1, 2 or 3,
  // which the command lines refuse, would weigh every term 0.
  QueryWeighting(VocabularyView vocabulary, const Thesaurus& thesaurus, int32_t documentCount,
                 float logDocumentCount, int32_t irMethod, int32_t weightMethod);

  // The mean number of processed tokens per query, measured by the counting
  // walk; used by methods 2 and 3.
  void setAverageQueryLength(float averageQueryLength) {
    average_query_length_ = averageQueryLength;
  }

  // Builds the vector of one query from its processed tokens (`queryTokens`)
  // and its raw tokens (`rawTokens`, the same file as scanned). Every phrase
  // found is appended to `queryTokens` as a token of type 0; `rawTokens` is
  // only walked. An empty `queryTokens` list appends "Query list empty after
  // stopword removal and stemming\n" to `console` and gives an empty vector;
  // so does a query with no vocabulary term, without message. Under IrMethod
  // 4 or more each selected term is echoed to `console` (its text and two
  // blanks) when it is weighted. The caller prints `console` on standard
  // output, so that queries can be weighted on several threads and their
  // console text printed in walk order. The result also holds the query's
  // single-term records. The weighting only reads the vocabulary and the
  // thesaurus.
  QueryVector buildQueryVector(TokenList& queryTokens, TokenList& rawTokens,
                               std::string& console) const;

  // The weight of a term with count `tf` in a query of `queryLength`
  // processed tokens whose largest count is `largestCount`, by the method
  // given at construction; `df` has been taken from the vocabulary (0 already
  // read as 1). Always finite.
  float weighTerm(float tf, float largestCount, float df, int64_t queryLength) const;

 private:
  // One token of the weighting walk: its text and the record it finds.
  struct WeighedToken {
    std::string_view text;
    const TermRecord* record;
  };

  // Term number of `record` as getTermId gives it (-1 for none).
  static int32_t termIdOf(const TermRecord* record) { return record ? record->termId : -1; }

  // Looks up every phrase window of `raw` (texts in order), appends the hits
  // to `queryTokens` and `vector` and to the weighting walk `walk`; the
  // phrase keys are kept in `phrases` (stable for the views of `walk`).
  void addPhrases(const std::vector<std::string_view>& raw, TokenList& queryTokens,
                  SparseVector& vector, std::vector<WeighedToken>& walk,
                  std::deque<std::string>& phrases) const;

  VocabularyView vocabulary_;
  const Thesaurus& thesaurus_;
  int32_t document_count_;
  float log_document_count_;
  IrMethod ir_method_;
  WeightMethod weight_method_;
  float average_query_length_ = 0.0f;
};

}  // namespace toolchain

#endif  // RETRIEVAL_QUERY_WEIGHTING_H_
