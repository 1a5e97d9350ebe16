// SearchQuery is a query of the search box or the command line taken apart
// by the one grammar both share:
//
//   query  := { item }                      items stand apart by blanks
//   item   := "+" atom                      the documents must hold atom
//           | "-" atom | "NOT" atom         the documents must not hold atom
//           | atom                          ranked
//   atom   := '"' { word } '"'              a phrase: its words side by side
//           | word
//
// A '"' without its closing one runs to the end of the query; "-" or "+"
// alone, and "NOT" with nothing after it, are words. Plain words, phrases
// and required atoms are ranked together, as the words of a query file;
// excluded atoms are not ranked. A query without operators ranks as its
// text stands, byte for byte as marlet --rank ranks a query file holding it.
#ifndef SEARCH_SEARCH_QUERY_H_
#define SEARCH_SEARCH_QUERY_H_

#include <string>
#include <string_view>
#include <vector>

namespace toolchain {

struct SearchQuery {
  std::string ranked;                 // the text ranked
  std::vector<std::string> required;  // +word: texts the documents must hold
  std::vector<std::string> excluded;  // -word, NOT word: texts they must not hold
  std::vector<std::string> phrases;   // "...": texts whose words must stand side by side
  bool operators = false;             // any of the above was used
};

SearchQuery parseSearchQuery(std::string_view text);

}  // namespace toolchain

#endif  // SEARCH_SEARCH_QUERY_H_
