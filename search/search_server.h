// SearchServer is the web front end of the search program: it serves the
// search page (search_page.h) and the text of the index's documents over
// HTTP/1.1 with keep-alive, on a ConnectionServer (platform/), which keeps
// it answerable while slow or idle clients hold connections.
//
//   GET /?q=QUERY&score=dot|bm25|lm|dfr&weight=1|2|3&k=N&feedback=none|default|rm3|bo1&page=P
//                                                    the page, with hits when q is given:
//                                                    the P-th k of them (lm, dfr and
//                                                    feedback on an index of one document
//                                                    index)
//   GET /api/search?q=QUERY&...                      the same search as JSON (search_json.h)
//   GET /doc/N[?q=QUERY&...]                         document N of the index, as text; with
//                                                    the query, every term marked and a link
//                                                    back to the results
//
// HEAD is answered as GET without the body; other methods get 405 (Allow:
// GET, HEAD). A document is fetched by its number in the index, never by a
// path from the request: a number the index holds no document for, and
// every other path, get 404. Requests are bounded: a query of at most
// kMaxQueryBytes bytes (longer ones get 400), at most kMaxPageHits hits,
// the first kMaxDocumentBytes bytes of a document, the head limits of
// HttpRequest, 5 seconds for a request to arrive whole and for an answer to
// be taken. Every answer, errors of the request's form included, carries the
// same safety headers (a Content-Security-Policy that loads and runs
// nothing, nosniff, no referrer, no caching), and an error of the request's
// form closes the connection. When it listens on a loopback address, it
// answers only requests whose Host is localhost, a 127.x.y.z address, [::1]
// (each with an optional port) or the listening address itself, so a web
// page elsewhere cannot reach it through a rebound DNS name.
//
// The connections are served by a few worker threads, and their searches
// run at the same time (each search keeps its own working state).
#ifndef SEARCH_SEARCH_SERVER_H_
#define SEARCH_SEARCH_SERVER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/connection_server.h"
#include "search/http_answer.h"
#include "search/http_request.h"
#include "search/search_engine.h"
#include "search/search_options.h"
#include "search/search_page.h"

namespace toolchain {

class SearchServer {
 public:
  static constexpr size_t kMaxQueryBytes = 1000;
  static constexpr int32_t kMaxPageHits = 100;
  static constexpr int32_t kMaxPage = 100000;
  static constexpr size_t kMaxDocumentBytes = 1 << 20;

  // `engine` must outlive the server; `indexName` is shown on the page.
  // `defaults` hold what the page does not offer (the BM25 parameters, the
  // feedback settings) and the feedback method a request without one gets;
  // the page chooses the score, the weighting, k and, when the engine keeps
  // the rows, the feedback method.
  SearchServer(const SearchEngine& engine, std::string indexName, SearchOptions defaults = {});
  SearchServer(const SearchServer&) = delete;
  SearchServer& operator=(const SearchServer&) = delete;
  ~SearchServer();

  // Listens on `address` (numeric, or "localhost" for 127.0.0.1) and `port`
  // (0: any free port) and returns the port. A port another program listens
  // on is refused, not shared. Fails (FatalError, standard error, status 1)
  // with "search: cannot listen on <address>:<port>: <reason>\n".
  int bind(const std::string& address, int port);

  // Runs `hook` in every search request, on the request's thread, just
  // before the engine searches (tests hold searches there to see them run
  // at the same time). Set before serve().
  void setSearchHook(std::function<void()> hook) { search_hook_ = std::move(hook); }

  // Serves requests until stop() is called (from another thread).
  void serve();
  void stop();

  // The answer to `request` (what a worker computes).
  HttpAnswer answer(const HttpRequest& request);

  // True when a request naming `host` in its Host header is answered.
  bool hostAllowed(std::string_view host) const;

 private:
  SearchPageContent readSearchRequest(const HttpRequest& request) const;
  SearchResponse runSearch(const SearchPageContent& content) const;
  HttpAnswer answerSearch(const HttpRequest& request);
  HttpAnswer answerApiSearch(const HttpRequest& request);
  HttpAnswer answerDocument(std::string_view number, const HttpRequest& request);

  const SearchEngine& engine_;
  std::string index_name_;
  SearchOptions defaults_;
  std::unique_ptr<ConnectionServer> server_;
  std::function<void()> search_hook_;
  std::string listen_address_ = "127.0.0.1";
  bool loopback_ = true;
};

}  // namespace toolchain

#endif  // SEARCH_SEARCH_SERVER_H_
