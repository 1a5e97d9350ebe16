#include "index-builder/postings_pass.h"

#include <cstdio>

#include "base/fatal_error.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"
#include "text-analysis/token_scanner.h"

void buildPostings(BuilderState& state, const std::string& path) {
  TokenList tokens;
  scanFile(path, tokens);
  state.phraseFinder.appendPhrases(tokens, state.vocabulary);
  if (!state.skipStopwords) removeStopwords(tokens);
  stemTokenList(tokens, state.stemCache);
  const int document = state.lookupDocuments.lookupDocument(path);
  if (document == -1) {
    failOnStderr("Error: Document not found in index ('" + path + "')\n", 1);
  }
  state.rowBuilder.buildRow(tokens, state.vocabulary, state.logDocumentCount,
                            state.matrix.row(document));
  state.documentsDone += 1;
  if (state.documentsDone % kProgressInterval == 0) {
    std::printf("\r*** %d documents done ***", state.documentsDone);
    std::fflush(stdout);
  }
}
