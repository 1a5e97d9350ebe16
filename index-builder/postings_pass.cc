#include "index-builder/postings_pass.h"

#include <cstdio>
#include <utility>

#include "base/fatal_error.h"
#include "base/ordered_pipeline.h"
#include "index-builder/document_feed.h"
#include "index-builder/phrase_finder.h"
#include "index-builder/row_builder.h"
#include "index-builder/token_catalog.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"
#include "text-analysis/token_scanner.h"

namespace {

// The scratch space of one worker (and one more for the calling thread).
struct PostingsScratch {
  TokenCatalog tokenCatalog;
  PhraseFinder phraseFinder;
  RowBuilder rowBuilder;
  std::vector<TokenFacts> tokenFacts;
  std::vector<RowBuilder::Token> rowTokens;
};

struct PostingsItem {
  DocumentFeed::Document document;
  SparseVector row;  // built as if the matrix row were empty
};

// Appends to `facts` the facts of the tokens of `list` from position
// `facts.size()` on.
void addFacts(TokenCatalog& catalog, TermTrie& vocabulary, TokenList& list,
              StopwordCheck stopwords, std::vector<TokenFacts>& facts) {
  if (list.isEmpty()) return;
  list.rewind();
  size_t skip = facts.size();
  for (size_t i = 0; i < skip; ++i) list.next();
  if (skip == list.size()) return;
  do {
    facts.push_back(catalog.factsOf(*list.currentText(), vocabulary, stopwords));
  } while (list.next());
}

// Scans the document, finds its phrases, removes stopwords and stems, and
// leaves in scratch.rowTokens the tokens that count in its row, in order.
void analyse(BuilderState& state, const DocumentFeed::Document& document,
             PostingsScratch& scratch) {
  TokenList tokens;
  scanFile(document.step.path, tokens);
  // The stopword answers are those of the table of this file, applied after
  // the phrase step: phrases are found among all tokens.
  StopwordCheck stopwords;
  stopwords.table = document.stopwords.get();
  stopwords.version = document.stopwordVersion;
  std::vector<TokenFacts>& facts = scratch.tokenFacts;
  facts.clear();
  addFacts(scratch.tokenCatalog, state.vocabulary, tokens, stopwords, facts);
  scratch.phraseFinder.appendPhrases(tokens, state.vocabulary, scratch.tokenCatalog, facts);
  addFacts(scratch.tokenCatalog, state.vocabulary, tokens, stopwords, facts);

  std::vector<RowBuilder::Token>& rowTokens = scratch.rowTokens;
  rowTokens.clear();
  if (tokens.isEmpty()) return;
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

}  // namespace

void runPostingsPass(BuilderState& state, const std::vector<std::string>& directories,
                     const std::function<void(const std::string& path)>& afterDocument) {
  DocumentFeed feed(directories, !state.skipStopwords);
  runPostingsPass(state, feed, afterDocument);
}

void runPostingsPass(BuilderState& state, DocumentFeed& feed,
                     const std::function<void(const std::string& path)>& afterDocument) {
  const int jobs = state.jobs;
  const size_t window = documentWindow(jobs);
  // One scratch per worker and the last one for the calling thread.
  std::vector<PostingsScratch> scratch(static_cast<size_t>(jobs) + 1);
  for (PostingsScratch& one : scratch) one.rowBuilder.reset(state.vocabulary.termCount());
  std::vector<PostingsItem> items(window);

  OrderedPipeline pipeline;
  pipeline.produce = [&](size_t slot) {
    items[slot].row.clear();
    return feed.next(items[slot].document);
  };
  pipeline.work = [&](size_t slot, int worker) {
    PostingsItem& item = items[slot];
    if (!item.document.step.isFile) return;
    PostingsScratch& mine = scratch[static_cast<size_t>(worker)];
    analyse(state, item.document, mine);
    mine.rowBuilder.buildRow(mine.rowTokens, state.logDocumentCount, item.row);
  };
  pipeline.consume = [&](size_t slot, const std::exception_ptr& failure) {
    PostingsItem& item = items[slot];
    const DocumentFeed::Document& document = item.document;
    if (!document.step.isFile) {
      reportSkipped(document.step.path, document.step.invalidHandleCode);
      return;
    }
    if (failure) std::rethrow_exception(failure);
    document.throwStopwordFailure();
    const std::string& path = document.step.path;
    const int number = state.lookupDocuments.lookupDocument(path);
    if (number == -1) {
      failOnStderr("Error: Document not found in index ('" + path + "')\n", 1);
    }
    SparseVector& row = state.matrix.row(number);
    if (row.empty()) {
      row = std::move(item.row);
    } else {
      PostingsScratch& mine = scratch.back();
      analyse(state, document, mine);
      mine.rowBuilder.buildRow(mine.rowTokens, state.logDocumentCount, row);
    }
    item.row.clear();
    state.documentsDone += 1;
    if (state.showProgress && state.documentsDone % kProgressInterval == 0) {
      std::printf("\r*** %d documents done ***", state.documentsDone);
      std::fflush(stdout);
    }
    if (afterDocument) afterDocument(path);
  };
  pipeline.run(jobs, window);
}
