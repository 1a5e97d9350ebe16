// Pass 1 of tarnix: buildIndex numbers one document and records its tokens
// in the vocabulary. The driver walks the document directories with it.
#ifndef INDEX_BUILDER_INDEXING_PASS_H_
#define INDEX_BUILDER_INDEXING_PASS_H_

#include <cstddef>
#include <string>

#include "index-builder/builder_state.h"

// Longest document path that pass 1 accepts when state.limitPathLength is
// set: what one slot of the docindex file can hold.
inline constexpr size_t kMaxTracedPathBytes = DocumentIndex::kSlotBytes - 1;

// Handles the readable file at `path`: counts it in documentCount, inserts
// the path into both document indexes (the slot of the first is the document
// number), scans the file, removes stopwords (unless skipStopwords), stems
// the tokens and adds every token whose stem is not empty as a counted
// occurrence in that document to the vocabulary (token_catalog.h does the
// last three steps a token at a time).
//
// Fatal conditions: a path longer than kMaxTracedPathBytes with
// limitPathLength set ("Error: document path longer than 100 bytes
// ('<path>')\n", standard error, status 1), and those of the document index,
// the scanner and stopword removal.
void buildIndex(BuilderState& state, const std::string& path);

#endif  // INDEX_BUILDER_INDEXING_PASS_H_
