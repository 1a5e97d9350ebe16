// runSearchQuery answers a query written in the grammar of search_query.h:
// it ranks the query's ranked text with the engine and keeps the documents
// that hold every required word, none of the excluded words or phrases,
// and each phrase with its words side by side.
//
// A document holds a word when a ranking of that word alone finds it (so a
// word of every document, whose weight is 0, is held by none). A phrase's
// words stand side by side when the document's text (document_text.h: a
// file's, or a record's read back from its collection file), read as
// snippets read it (at most SnippetFinder::kScanBudgetBytes of it), holds the phrase's
// processed terms in order, with no more words between two of them than the
// phrase had stopwords there. Paging and the count apply to the documents
// kept. Required or excluded words that analysis drops (stopwords) ask for
// nothing.
#ifndef SEARCH_QUERY_RUNNER_H_
#define SEARCH_QUERY_RUNNER_H_

#include <string_view>

#include "search-engine/search_engine.h"
#include "search-engine/search_options.h"

namespace toolchain {

SearchResponse runSearchQuery(const SearchEngine& engine, std::string_view text,
                              const SearchOptions& options);

}  // namespace toolchain

#endif  // SEARCH_QUERY_RUNNER_H_
