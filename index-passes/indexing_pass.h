// Pass 1 of tarnix: every file of the walks gets its document number, and
// every token its place in the vocabulary. Per file (buildIndex in the
// one-thread order): the file counts in documentCount, its path goes into
// the document index (its slot is the document number), and
// its tokens are scanned, stopwords removed (unless skipStopwords), stemmed
// and counted as occurrences in that document. With state.tokenStore every
// document's tokens (stopwords included) also go there as its record, in
// walk order, for pass 2.
//
// With state.jobs workers the files are scanned, filtered and stemmed at the
// same time (stem_counter.h), while the document numbers, the console lines
// and the failures come in walk order on the calling thread, as one thread
// gives them.
#ifndef INDEX_BUILDER_INDEXING_PASS_H_
#define INDEX_BUILDER_INDEXING_PASS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "index-passes/builder_state.h"

namespace toolchain {

// Longest document path that pass 1 accepts when state.limitPathLength is
// set: what one slot of the docindex file can hold.
inline constexpr size_t kMaxTracedPathBytes = DocumentIndex::kSlotBytes - 1;

// Runs pass 1 over `directories`, walked in order. Afterwards the vocabulary
// holds every term with its occurrences and document frequency, and
// documentCount is N.
//
// Fatal conditions, met at the file where one thread meets them: a path
// longer than kMaxTracedPathBytes with limitPathLength set ("Error: document
// path longer than 100 bytes ('<path>')\n", standard error, status 1), and
// those of the document index, the scanner and stopword removal.
// `afterDocument` (may be empty) is called with the path of every file once
// it is done, in walk order, on the calling thread.
void runIndexingPass(BuilderState& state, const std::vector<std::string>& directories,
                     const std::function<void(const std::string& path)>& afterDocument = {});

// The same over the documents of `feed`.
class DocumentFeed;
void runIndexingPass(BuilderState& state, DocumentFeed& feed,
                     const std::function<void(const std::string& path)>& afterDocument = {});

}  // namespace toolchain

#endif  // INDEX_BUILDER_INDEXING_PASS_H_
