#include "index-passes/postings_pass.h"

#include <cstdio>
#include <utility>

#include "base/fatal_error.h"
#include "concurrency/ordered_pipeline.h"
#include "index-passes/document_record.h"
#include "index-passes/document_tokens.h"
#include "index-passes/phrase_finder.h"
#include "index-passes/row_builder.h"
#include "index-passes/token_catalog.h"
#include "index-passes/token_store.h"
#include "record-input/record_source.h"
#include "text-analysis/document_feed.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_scanner.h"

namespace toolchain {

namespace {

// The scratch space of one worker (and one more for the calling thread).
struct PostingsScratch {
  TokenCatalog tokenCatalog;
  PhraseFinder phraseFinder;
  RowBuilder rowBuilder;
  DocumentTokens tokens;
};

struct PostingsItem {
  DocumentFeed::Document document;
  SparseVector row;    // built as if the matrix row were empty
  std::string record;  // pass 1's record of the document, when hasRecord
  bool hasRecord = false;
};

// Gets the tokens of the document, from pass 1's record when there is one
// or else by scanning it, finds its phrases, and hands the tokens that count
// in its row (stopwords removed, stems that are vocabulary terms) to `take`,
// in order.
template <typename Take>
void analyse(BuilderState& state, const PostingsItem& item, PostingsScratch& scratch, Take take) {
  const DocumentFeed::Document& document = item.document;
  // The stopword answers are those of the table of this file, applied after
  // the phrase step: phrases are found among all tokens.
  StopwordCheck stopwords;
  stopwords.table = document.stopwords.get();
  stopwords.version = document.stopwordVersion;
  DocumentTokens& tokens = scratch.tokens;
  tokens.clear();
  if (item.hasRecord) {
    DocumentRecord::Reader reader(item.record);
    const uint64_t textCount = reader.varint();
    for (uint64_t t = 0; t < textCount; ++t) {
      const std::string_view text = reader.text();
      const uint32_t number = tokens.addKeptText(text);
      tokens.setFacts(number, scratch.tokenCatalog.factsOf(text, state.vocabulary, stopwords));
    }
    const uint64_t tokenCount = reader.varint();
    for (uint64_t t = 0; t < tokenCount; ++t) {
      tokens.appendNumber(static_cast<uint32_t>(reader.varint()));
    }
  } else {
    document.scan(state.analysis, [&](int32_t, std::string_view text) {
      bool isNew = false;
      const uint32_t number = tokens.appendScanned(text, isNew);
      if (isNew) {
        tokens.setFacts(number, scratch.tokenCatalog.factsOf(text, state.vocabulary, stopwords));
      }
    });
  }
  scratch.phraseFinder.appendPhrases(tokens, state.vocabulary, scratch.tokenCatalog);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TokenFacts& fact = tokens.facts(i);
    const bool phrase = tokens.isPhrase(i);
    // Stopword removal looks at words only: a compound (its text holds a
    // hyphen, which no word holds) and a phrase token are never removed.
    if (fact.stopword && !phrase && tokens.text(i).find('-') == std::string_view::npos) continue;
    if (fact.record == nullptr) continue;
    take(RowBuilder::Token{fact.record->termId, fact.record->documentFrequency, phrase});
  }
  tokens.clear();
}

}  // namespace

void runPostingsPass(BuilderState& state, const std::vector<std::string>& directories,
                     const std::function<void(const std::string& path)>& afterDocument) {
  DocumentFeed feed(std::make_unique<RecordSource>(directories, state.records, nullptr),
                    !state.skipStopwords);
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
  TokenStore* store = state.tokenStore;
  pipeline.produce = [&](size_t slot) {
    PostingsItem& item = items[slot];
    item.row.clear();
    if (!feed.next(item.document)) return false;
    // Pass 1 keeps no record of a compressed file: scanning it again gives
    // its tokens and the length of its inflated bytes.
    item.hasRecord = store != nullptr && item.document.step.isFile &&
                     !item.document.origin.lengthFromScan &&
                     store->takeIfNext(item.document.step.path, item.record);
    return true;
  };
  pipeline.work = [&](size_t slot, int worker) {
    PostingsItem& item = items[slot];
    if (!item.document.step.isFile) return;
    PostingsScratch& mine = scratch[static_cast<size_t>(worker)];
    analyse(state, item, mine,
            [&](const RowBuilder::Token& token) { mine.rowBuilder.countToken(token); });
    if (item.document.origin.lengthFromScan) item.document.origin.length = lastScanBytes();
    mine.rowBuilder.finishEmptyRow(state.logDocumentCount, item.row);
  };
  pipeline.consume = [&](size_t slot, const std::exception_ptr& failure) {
    PostingsItem& item = items[slot];
    const DocumentFeed::Document& document = item.document;
    document.throwSourceFailure();
    if (!document.step.isFile) {
      reportSkipped(document.step.path, document.step.invalidHandleCode, state.liveLine);
      return;
    }
    if (failure) std::rethrow_exception(failure);
    document.throwStopwordFailure();
    const std::string& path = document.step.path;
    const int number = state.documents.lookupDocument(path);
    if (number == -1) {
      failWith({.kind = ErrorKind::kDocumentNotIndexed, .path = path});
    }
    SparseVector& row = state.matrix.row(number);
    if (row.empty()) {
      row = std::move(item.row);
      if (document.hasOrigin()) {
        state.origins.add(number, document.origin.file, document.origin.offset,
                          document.origin.length);
      }
    } else {
      PostingsScratch& mine = scratch.back();
      std::vector<RowBuilder::Token> rowTokens;
      analyse(state, item, mine,
              [&](const RowBuilder::Token& token) { rowTokens.push_back(token); });
      mine.rowBuilder.buildRow(rowTokens, state.logDocumentCount, row);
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

}  // namespace toolchain
