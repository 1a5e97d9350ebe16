// The JSON answer of a search, as search --json prints it and the server's
// /api/search sends it:
//
//   {"query":"...","total":216,"offset":0,"hits":[{"rank":1,"score":0.434171617,
//    "docno":"a07-space-telescopes.txt","path":"...","title":"...","snippet":"..."}]}
//
// "total" counts every matching document, "hits" are the page asked for
// (after "offset" of the best), "score" has the digits marlet writes,
// "docno" is the name marlet's run lines give the document and "snippet"
// the snippet's text without marks. One line, ended by a newline.
#ifndef SEARCH_SEARCH_JSON_H_
#define SEARCH_SEARCH_JSON_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "search-engine/search_engine.h"

namespace toolchain {

std::string renderSearchJson(std::string_view query, const SearchResponse& response,
                             int32_t offset);

// {"error":"<message>"} and a newline.
std::string renderJsonError(std::string_view message);

}  // namespace toolchain

#endif  // SEARCH_SEARCH_JSON_H_
