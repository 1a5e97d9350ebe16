// Pass 2 of tarnix: buildPostings turns one document into its weighted row
// of the document-term matrix. The driver walks the document directories a
// second time with it, after the vocabulary has been numbered and
// logDocumentCount set.
#ifndef INDEX_BUILDER_POSTINGS_PASS_H_
#define INDEX_BUILDER_POSTINGS_PASS_H_

#include <string>

#include "index-builder/builder_state.h"

// Files between two progress lines.
inline constexpr int kProgressInterval = 100;

// Handles the readable file at `path`: scans it, appends the phrases the
// vocabulary knows (before stopword removal), removes stopwords (unless
// skipStopwords), stems, finds the document number in lookupDocuments and
// counts, weights and normalises the tokens into that row (row_builder.h).
// Then counts the file in documentsDone and, after every kProgressInterval
// files, writes "\r*** <documentsDone> documents done ***" to standard
// output and flushes it (no newline).
//
// Fatal conditions: a path that pass 1 did not see ("Error: Document not
// found in index ('<path>')\n", standard error, status 1), and those of the
// document index, the scanner and stopword removal.
void buildPostings(BuilderState& state, const std::string& path);

// buildPostings without the progress count and line: builds the row of the
// file at `path` only.
void buildPostingsRow(BuilderState& state, const std::string& path);

#endif  // INDEX_BUILDER_POSTINGS_PASS_H_
