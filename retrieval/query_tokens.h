// The token lists of one query, as the query weighting takes them: the raw
// tokens (as scanned) and the processed tokens (a copy of the raw tokens
// after stopword removal, stemming and stopword removal again). marlet and
// search build them with these two operations, so a query typed into search
// is analysed exactly as the same text in a query file.
#ifndef RETRIEVAL_QUERY_TOKENS_H_
#define RETRIEVAL_QUERY_TOKENS_H_

#include "text-analysis/stem_cache.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"

namespace toolchain {

// Appends every token of `from` (type, text, weight, in order) to `to`.
// Moves the cursor of `from`.
void copyTokens(TokenList& from, TokenList& to);

// Removes the stopwords of `stopwords` from `tokens`, stems every token
// through `stems`, and removes the stopwords again (a stem may be one).
void normaliseQueryTokens(TokenList& tokens, const StopwordTable& stopwords, StemCache& stems);

}  // namespace toolchain

#endif  // RETRIEVAL_QUERY_TOKENS_H_
