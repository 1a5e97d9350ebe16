// Pass 2 of tarnix: every file becomes its weighted row of the
// document-term matrix. Per file (buildPostings in the one-thread order): its
// tokens are read back from pass 1's record of it in state.tokenStore when
// that is the store's next record, and scanned from the file otherwise (no
// store, or a walk that differs from pass 1's: the same tokens either way),
// the phrases the vocabulary knows are appended (before
// stopword removal), stopwords are removed (unless skipStopwords), tokens
// are stemmed, the document number is found in the document index and the
// tokens are counted, weighted and normalised into that row
// (row_builder.h); then the file counts in documentsDone and, after every
// kProgressInterval files, "\r*** <documentsDone> documents done ***" goes
// to standard output, flushed, without newline.
//
// With state.jobs workers the files are scanned and their rows built at the
// same time, each into a row of its own; the rows go into the matrix, and
// the console lines and failures come, in walk order on the calling thread.
// A file whose row is already filled when its turn comes (the same file
// reached twice) is worked again there and added to that row, as one thread
// does.
#ifndef INDEX_BUILDER_POSTINGS_PASS_H_
#define INDEX_BUILDER_POSTINGS_PASS_H_

#include <functional>
#include <string>
#include <vector>

#include "index-passes/builder_state.h"

namespace toolchain {

// Files between two progress lines.
inline constexpr int kProgressInterval = 100;

// Runs pass 2 over `directories`, walked in order; requires the numbered
// vocabulary and logDocumentCount.
//
// Fatal conditions, met at the file where one thread meets them: a path
// that pass 1 did not see ("Error: Document not found in index ('<path>')\n",
// standard error, status 1), and those of the document index, the scanner
// and stopword removal.
// `afterDocument` (may be empty) is called with the path of every file once
// it is done (after its progress line), in walk order, on the calling thread.
void runPostingsPass(BuilderState& state, const std::vector<std::string>& directories,
                     const std::function<void(const std::string& path)>& afterDocument = {});

// The same over the documents of `feed`.
class DocumentFeed;
void runPostingsPass(BuilderState& state, DocumentFeed& feed,
                     const std::function<void(const std::string& path)>& afterDocument = {});

}  // namespace toolchain

#endif  // INDEX_BUILDER_POSTINGS_PASS_H_
