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
  if (!state.skipStopwords) removeStopwords(tokens);
  stemTokenList(tokens, state.stemCache);
  if (tokens.isEmpty()) return;
  tokens.rewind();
  do {
    const std::string& text = *tokens.currentText();
    if (!text.empty()) state.vocabulary.addOccurrence(text, document, false);
  } while (tokens.next());
}
