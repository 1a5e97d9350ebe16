// SearchServer is the web front end of the search program: it serves the
// search page (search_page.h) and the text of the index's documents over
// HTTP/1.1 with keep-alive, on a ConnectionServer (connection-server/), which keeps
// it answerable while slow or idle clients hold connections.
//
//   GET /?q=QUERY&score=dot|bm25|lm|dfr&weight=1|2|3&k=N&feedback=none|default|rm3|bo1&page=P
//                                                    the page, with hits when q is given:
//                                                    the P-th k of them (lm, dfr and
//                                                    feedback on an index of one document
//                                                    index)
//   GET /api/search?q=QUERY&...                      the same search as JSON (search_json.h)
//   GET /doc/DOCNO[?q=QUERY&...]                     the document whose docno (the name run
//                                                    lines give it) is DOCNO, as text; with
//                                                    the query, every term marked and a link
//                                                    back to the results
//
// A parameter left out takes the server's default: the command line's
// score, weighting, k and feedback, so that the page and the API rank as
// the console does with the same options. A parameter the server does not
// know, or a value out of its range (k above kMaxPageHits, a score or
// feedback method the index does not offer), gets 400 with the reason: on
// the page, or as {"error": ...} from the API.
//
// A document's page is found by its docno, which stays the same when the
// index is built again; a docno several documents share names none of them,
// and those documents are linked by their numbers in the index instead
// (/doc/N, which also reaches a document whose docno is no other's). Never
// by a path from the request: what names no document of the index gets 404.
//
// HEAD is answered as GET without the body; other methods get 405 (Allow:
// GET, HEAD). Requests are bounded: a query of at most kMaxQueryBytes bytes
// (longer ones get 400), at most kMaxPageHits hits, the first
// kMaxDocumentBytes bytes of a document, the head limits of HttpRequest, 5
// seconds for a request to arrive whole and for an answer to be taken.
// Every answer, errors of the request's form included, carries the same
// safety headers (a Content-Security-Policy that loads and runs nothing,
// nosniff, no referrer, no caching), and an error of the request's form
// closes the connection. When it listens on a loopback address, it answers
// only requests whose Host is localhost, a 127.x.y.z address, [::1] (each
// with an optional port) or the listening address itself, so a web page
// elsewhere cannot reach it through a rebound DNS name.
//
// The index's binary files are checked as queries read them: a search that
// reaches a damaged part gets 500 with the check's reason (on the page, or
// as {"error": ...}), and the server goes on answering every other one. Any
// other failure of a request (memory running out, say) gets a 500 page with
// the safety headers and closes the connection, never a connection closed
// without an answer.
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

#include "base/fatal_error.h"
#include "connection-server/connection_server.h"
#include "retrieval/ranking_options.h"
#include "search-engine/search_engine.h"
#include "search-engine/search_options.h"
#include "search-web/http_answer.h"
#include "search-web/http_request.h"
#include "search-web/search_page.h"

namespace toolchain {

class SearchServer {
 public:
  static constexpr size_t kMaxQueryBytes = 1000;
  static constexpr int32_t kMaxPageHits = 100;
  static constexpr int32_t kMaxPage = 100000;
  static constexpr size_t kMaxDocumentBytes = 1 << 20;

  // `engine` must outlive the server; `indexName` is shown on the page.
  // `defaults` give the weighting and k (at most kMaxPageHits) of a request
  // without them; `ranking` (the command line's ranking options as given,
  // RankingOptions::take) the score, the feedback method and every figure
  // the page does not offer (the BM25, query likelihood, InL2 and feedback
  // parameters). A request's score and feedback method replace those of
  // `ranking` before "--feedback default" fills in its figures, so a page
  // ranks as the command line with that --score and --feedback would.
  // `workers` threads compute the answers (0: the processors, 4 to 16).
  SearchServer(const SearchEngine& engine, std::string indexName, SearchOptions defaults = {},
               RankingOptions ranking = {}, int workers = 0);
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

  // Words the statuses of the errors an answer reports (the program's table
  // of messages); without it an answer gives only their detail. Set before
  // serve().
  void setStatusWording(StatusWording wording) { wording_ = std::move(wording); }

  // Serves requests until stop() is called (from another thread).
  void serve();
  void stop();

  // The answer to `request` (what a worker computes).
  HttpAnswer answer(const HttpRequest& request);

  // True when a request naming `host` in its Host header is answered.
  bool hostAllowed(std::string_view host) const;

 private:
  // Fills `content` from the request's parameters; returns why they cannot
  // be answered ("" when they can).
  std::string readSearchRequest(const HttpRequest& request, SearchPageContent& content) const;
  SearchResponse runSearch(const SearchPageContent& content) const;
  // The address of the page of document `document` whose docno is `docno`.
  std::string documentLink(int32_t document, const std::string& docno) const;
  HttpAnswer answerSearch(const HttpRequest& request);
  HttpAnswer answerApiSearch(const HttpRequest& request);
  HttpAnswer answerDocument(std::string_view name, const HttpRequest& request);

  const SearchEngine& engine_;
  std::string index_name_;
  SearchOptions defaults_;
  RankingOptions ranking_;
  StatusWording wording_;
  std::unique_ptr<ConnectionServer> server_;
  std::function<void()> search_hook_;
  std::string listen_address_ = "127.0.0.1";
  bool loopback_ = true;
};

}  // namespace toolchain

#endif  // SEARCH_SEARCH_SERVER_H_
