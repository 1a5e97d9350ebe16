// SearchServer is the web front end of the search program: it serves the
// search page (search_page.h) and the text of the index's documents over
// HTTP, with cpp-httplib doing the protocol.
//
//   GET /?q=QUERY&score=dot|bm25|lm|dfr&weight=1|2|3&k=N&feedback=none|default|rm3|bo1
//                                                    the page, with hits when q is given
//                                                    (lm, dfr and feedback on an index
//                                                    of one document index)
//   GET /doc/N                                       document N of the index, as text
//
// A document is fetched by its number in the index, never by a path from the
// request: a number the index holds no document for, and every other path,
// get 404. Requests are bounded: a query of at most kMaxQueryBytes bytes
// (longer ones get 400), at most kMaxPageHits hits, the first
// kMaxDocumentBytes bytes of a document, request bodies of a few kilobytes,
// and 5 seconds to read a request or write an answer. When it listens on a
// loopback address, it answers only requests whose Host names a loopback
// address or localhost, so a web page elsewhere cannot reach it through a
// rebound DNS name.
//
// The connections are served by a few threads, and their searches run at
// the same time (each search keeps its own working state).
#ifndef SEARCH_SEARCH_SERVER_H_
#define SEARCH_SEARCH_SERVER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "search/search_engine.h"
#include "search/search_options.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class SearchServer {
 public:
  static constexpr size_t kMaxQueryBytes = 1000;
  static constexpr int32_t kMaxPageHits = 100;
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

  // Binds to `address` and `port` (0: any free port) and returns the port.
  // Fails (FatalError, standard error, status 1) with "search: cannot listen
  // on <address>:<port>\n" when the address cannot be bound.
  int bind(const std::string& address, int port);

  // Runs `hook` in every search request, on the request's thread, just
  // before the engine searches (tests hold searches there to see them run
  // at the same time). Set before serve().
  void setSearchHook(std::function<void()> hook) { search_hook_ = std::move(hook); }

  // Serves requests until stop() is called (from another thread).
  void serve();
  void stop();

 private:
  void answerSearch(const httplib::Request& request, httplib::Response& response);
  void answerDocument(const httplib::Request& request, httplib::Response& response);
  bool hostAllowed(const httplib::Request& request) const;

  const SearchEngine& engine_;
  std::string index_name_;
  SearchOptions defaults_;
  std::unique_ptr<httplib::Server> server_;
  std::function<void()> search_hook_;
  bool loopback_ = true;
};

#endif  // SEARCH_SEARCH_SERVER_H_
