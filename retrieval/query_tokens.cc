/*
 * Copies a token list through its cursor, and filters and stems one in place.
 */
#include "retrieval/query_tokens.h"

namespace toolchain {

void copyTokens(TokenList& from, TokenList& to) {
  // The loop reads a token before it tests next(), so an empty list must leave here.
  if (from.isEmpty()) return;
  from.rewind();
  do {
    to.append(from.currentType(), *from.currentText(), from.currentWeight());
  } while (from.next());
}

void normaliseQueryTokens(TokenList& tokens, const StopwordTable& stopwords, StemCache& stems) {
  removeStopwords(tokens, stopwords);
  stemTokenList(tokens, stems);
  removeStopwords(tokens, stopwords);
}

}  // namespace toolchain
