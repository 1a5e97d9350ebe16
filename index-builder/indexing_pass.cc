#include "index-builder/indexing_pass.h"

#include "base/fatal_error.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"
#include "text-analysis/token_scanner.h"

void buildIndex(BuilderState& state, const std::string& path) {
  if (state.limitPathLength && path.size() > kMaxTracedPathBytes) {
    failOnStderr("Error: document path longer than 100 bytes ('" + path + "')\n", 1);
  }
  state.documentCount += 1;
  TokenList tokens;
  const int document = state.documents.insertDocument(path);
  state.lookupDocuments.insertDocument(path);
  scanFile(path, tokens);
  // Stopword removal, stemming and counting, one token at a time: a removed
  // token is skipped, every other one is counted under its stem.
  StopwordCheck stopwords;
  if (!state.skipStopwords) {
    stopwords.table = &state.hashedStopwords.table(&stopwords.version);
  }
  if (tokens.isEmpty()) return;
  tokens.rewind();
  do {
    state.tokenCatalog.indexToken(*tokens.currentText(), isRemovableTokenType(tokens.currentType()),
                                  stopwords, document, state.vocabulary);
  } while (tokens.next());
}
