// BuilderState is the program-wide state of one tarnix run: the vocabulary,
// the document index, the document-term matrix and the counters that
// the passes share, and how many workers the passes use. The driver creates
// one for the run and hands it to the passes, which keep their per-worker
// scratch space themselves.
#ifndef INDEX_BUILDER_BUILDER_STATE_H_
#define INDEX_BUILDER_BUILDER_STATE_H_

#include <cstdint>
#include <functional>

#include "index-model/doc_term_matrix.h"
#include "index-model/document_index.h"
#include "index-model/term_trie.h"
#include "index-text/document_origin_file.h"
#include "record-input/record_options.h"
#include "text-analysis/analysis_settings.h"

namespace toolchain {

class ProgressMeter;
class TokenStore;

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
  // Filled by pass 1 in walk order: a path's slot is its document number,
  // which pass 2 looks up and the docindex file records.
  DocumentIndex documents;
  // Row r is the vector of document number r; filled by pass 2.
  DocTermMatrix matrix;
  // Where pass 2 found the bytes of its in-memory documents (records,
  // decompressed files), by document number.
  DocumentOrigins origins;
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
  // How the files hold the documents.
  RecordOptions records;
  // Bytes pass 1 read: of the documents as scanned (compressed files
  // inflated), and of the compressed files as they lie on disk.
  int64_t bytesRead = 0;
  int64_t compressedBytesRead = 0;
  // Records pass 1 left out for a repeated id (--skip-duplicates).
  int64_t skippedDuplicates = 0;
  // How the passes scan the documents.
  AnalysisSettings analysis;
  // Worker threads of the passes; 1 runs everything on the calling thread.
  int jobs = 1;
  // Pass 2 shows its progress line (the passes over one shard of a larger
  // collection leave it to the shard build).
  bool showProgress = true;
  // Where pass 1 keeps each document's tokens and pass 2 reads them back
  // (token_store.h); null: pass 2 scans every document again.
  TokenStore* tokenStore = nullptr;
  // The driver's progress meter, whose live line the passes erase before
  // they print a console line; null when none draws.
  ProgressMeter* liveLine = nullptr;
  // Called by pass 1 before it reports an entry it skips; a hook that
  // throws ends the pass with nothing printed. Null: no call.
  std::function<void()> beforeSkippedEntry;
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_BUILDER_STATE_H_
