#include "index-builder/postings_pass.h"

#include <cstdio>

#include "base/fatal_error.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"
#include "text-analysis/token_scanner.h"

namespace {

// Appends to `facts` the facts of the tokens of `list` from position
// `facts.size()` on.
void addFacts(BuilderState& state, TokenList& list, StopwordCheck stopwords,
              std::vector<TokenFacts>& facts) {
  if (list.isEmpty()) return;
  list.rewind();
  size_t skip = facts.size();
  for (size_t i = 0; i < skip; ++i) list.next();
  if (skip == list.size()) return;
  do {
    facts.push_back(state.tokenCatalog.factsOf(*list.currentText(), state.vocabulary, stopwords));
  } while (list.next());
}

}  // namespace

void buildPostingsRow(BuilderState& state, const std::string& path) {
  TokenList tokens;
  scanFile(path, tokens);
  // The stopword table is taken now, as removal would take it, but applied
  // after the phrase step: phrases are found among all tokens.
  StopwordCheck stopwords;
  if (!state.skipStopwords) {
    stopwords.table = &state.hashedStopwords.table(&stopwords.version);
  }
  std::vector<TokenFacts>& facts = state.tokenFacts;
  facts.clear();
  addFacts(state, tokens, stopwords, facts);
  state.phraseFinder.appendPhrases(tokens, state.vocabulary, state.tokenCatalog, facts);
  addFacts(state, tokens, stopwords, facts);

  const int document = state.lookupDocuments.lookupDocument(path);
  if (document == -1) {
    failOnStderr("Error: Document not found in index ('" + path + "')\n", 1);
  }
  // Stopword removal and stemming, one token at a time: the tokens that stay
  // and are vocabulary terms go to the row in their order.
  std::vector<RowBuilder::Token>& rowTokens = state.rowTokens;
  rowTokens.clear();
  if (!tokens.isEmpty()) {
    tokens.rewind();
    size_t index = 0;
    do {
      const TokenFacts& fact = facts[index++];
      const int32_t type = tokens.currentType();
      if (fact.stopword && isRemovableTokenType(type)) continue;
      if (fact.record == nullptr) continue;
      rowTokens.push_back(
          {fact.record->termId, fact.record->documentFrequency, type == kDocumentPhraseToken});
    } while (tokens.next());
  }
  state.rowBuilder.buildRow(rowTokens, state.logDocumentCount, state.matrix.row(document));
}

void buildPostings(BuilderState& state, const std::string& path) {
  buildPostingsRow(state, path);
  state.documentsDone += 1;
  if (state.documentsDone % kProgressInterval == 0) {
    std::printf("\r*** %d documents done ***", state.documentsDone);
    std::fflush(stdout);
  }
}
