// SearchHit is one ranked document of a search, as both front ends of the
// search program show it.
#ifndef SEARCH_SEARCH_HIT_H_
#define SEARCH_SEARCH_HIT_H_

#include <cstdint>
#include <string>

#include "search-engine/snippet.h"

namespace toolchain {

struct SearchHit {
  int32_t rank = 0;      // 1 for the best document
  int32_t document = 0;  // the document's number in the index (its model row)
  double score = 0.0;    // exactly the score marlet --rank gives the document
  int scoreDigits = 9;   // significant digits marlet writes this score with
  std::string path;      // the document's path as the index holds it
  std::string title;     // title_finder.h
  // The address of the document's page on the search server
  // ("/doc/<docno>"); set by the server, empty elsewhere.
  std::string link;
  Snippet snippet;
};

}  // namespace toolchain

#endif  // SEARCH_SEARCH_HIT_H_
