// The HTML pages of `search --serve`: the search page (query box, options,
// hits), the text of one document, and a short message page for errors. The
// pages need no JavaScript and load nothing else; every text that comes from
// a query, a path or a document goes through escapeMarkup, so markup in a
// document shows as text.
#ifndef SEARCH_SEARCH_PAGE_H_
#define SEARCH_SEARCH_PAGE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search-engine/search_hit.h"
#include "search-engine/search_options.h"

namespace toolchain {

struct SearchPageContent {
  std::string indexName;  // the index directory, shown in the heading
  std::string query;      // as typed
  SearchOptions options;  // the selected options
  bool searched = false;  // false for the empty form
  // The index is one document index: the feedback select is shown, and the
  // score select offers query likelihood and InL2 too.
  bool offersFeedback = false;
  bool defaultFeedback = false;  // "default feedback" is the selected one
  std::vector<SearchHit> hits;   // the page's hits
  int32_t total = 0;             // matching documents in all
  int32_t page = 1;              // 1 for the first options.k hits
  std::string message;           // shown instead of hits when not empty
  std::string notice;            // shown above the hits when not empty
};

// The numbers of hits the page offers; other values of k are taken as given
// up to the last one.
inline constexpr int32_t kPageHitChoices[] = {10, 20, 50, 100};

// The search page. A count line ("11–20 of 216 documents") heads the hits,
// Previous and Next links (rel="prev", rel="next") page through them. Each
// hit is a list item carrying data-rank, data-score (every digit of the
// score) and data-document (its number) attributes, shows its score to four
// decimals and links to its link (or, when that is empty, to
// "/doc/<document>") with the search's parameters.
std::string renderSearchPage(const SearchPageContent& content);

// What the page of one document shows.
struct DocumentPageContent {
  int32_t document = 0;              // its number in the index
  std::string path;                  // as the index holds it
  std::string title;                 // title_finder.h; empty: none
  std::string text;                  // the start of the document
  uint64_t totalBytes = 0;           // the whole document's size
  std::vector<Snippet::Mark> marks;  // the query's terms in text, in order
  std::string resultsLink;           // the results page it was reached from; empty: none
};

// The page of a document: its title (or path) as the heading, its path and
// number, a link back to the results, and the text as preformatted text with
// the marks highlighted.
std::string renderDocumentPage(const DocumentPageContent& content);

// A page with `title` and `message`, for 400 and 404 answers.
std::string renderMessagePage(std::string_view title, std::string_view message);

// The query string of the page of `content` numbered `page`: the query and
// every option (score, weight, feedback where offered, k), so that a link
// keeps them whatever the server's defaults are.
std::string searchPageParameters(const SearchPageContent& content, int32_t page);

// Appends `text` to `out` as markup, each of `marks` in <mark>.
void appendMarked(std::string& out, std::string_view text, const std::vector<Snippet::Mark>& marks);

// The score of `hit` as the console and the JSON show it: the digits marlet
// writes in its run lines.
std::string formatHitScore(const SearchHit& hit);

// The score of `hit` as the page shows it: four decimals ("12.0437").
std::string formatPageScore(const SearchHit& hit);

}  // namespace toolchain

#endif  // SEARCH_SEARCH_PAGE_H_
