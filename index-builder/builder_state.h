// BuilderState is the program-wide state of one tarnix run: the vocabulary,
// the two document indexes, the document-term matrix and the counters that
// the passes share, plus the per-run helpers that keep the passes linear
// (the stopword table, the memory of what each distinct token text means,
// the scratch of the phrase finder and the row builder). The driver creates
// one for the run and hands it to the per-file operations.
#ifndef INDEX_BUILDER_BUILDER_STATE_H_
#define INDEX_BUILDER_BUILDER_STATE_H_

#include <cstdint>
#include <vector>

#include "index-builder/phrase_finder.h"
#include "index-builder/row_builder.h"
#include "index-builder/token_catalog.h"
#include "index-store/doc_term_matrix.h"
#include "index-store/document_index.h"
#include "index-store/term_trie.h"
#include "text-analysis/hashed_stopword_file.h"

struct BuilderState {
  // A state with a vocabulary of its own.
  BuilderState() : vocabulary(own_vocabulary_) {}
  // A state whose passes use `sharedVocabulary` (a shard of a larger
  // collection, whose pass 2 reads the collection's vocabulary).
  explicit BuilderState(TermTrie& sharedVocabulary) : vocabulary(sharedVocabulary) {}
  BuilderState(const BuilderState&) = delete;
  BuilderState& operator=(const BuilderState&) = delete;

 private:
  TermTrie own_vocabulary_;  // unused when the vocabulary is shared

 public:
  // Filled by pass 1, numbered by the first term weight file, read after.
  TermTrie& vocabulary;
  // Both receive the same paths in the same order, so both give a path the
  // same slot: the slots of `documents` are the document numbers, pass 2
  // looks paths up in `lookupDocuments`.
  DocumentIndex documents;
  DocumentIndex lookupDocuments;
  // Row r is the vector of document number r; filled by pass 2.
  DocTermMatrix matrix;
  // N: files handed to pass 1.
  int32_t documentCount = 0;
  // float(ln N), set after pass 1.
  float logDocumentCount = 0.0f;
  // Files handled by pass 2 so far.
  int32_t documentsDone = 0;
  // The stopword list could not be read: no stopword removal in either pass.
  bool skipStopwords = false;
  // Pass 1 refuses document paths the docindex file cannot hold (--trace).
  bool limitPathLength = false;

  // "./hashed.dat" as the passes read it (not read when skipStopwords).
  HashedStopwordFile hashedStopwords;
  TokenCatalog tokenCatalog;
  PhraseFinder phraseFinder;
  RowBuilder rowBuilder;
  // Scratch of the postings pass.
  std::vector<TokenFacts> tokenFacts;
  std::vector<RowBuilder::Token> rowTokens;
};

#endif  // INDEX_BUILDER_BUILDER_STATE_H_
