/*
 * Serves the search page, a JSON interface and the documents of one index over HTTP. The
 * constructor gives a ConnectionServer two callbacks, one that finds where a request ends or
 * refuses it and one that computes the answer. answer() checks the Host and the method, picks a
 * handler by path and adds the common headers at the end. The handlers share readSearchRequest, so
 * the same parameters mean the same search on each path. bind() must run before serve(), because
 * it opens the port and sets the address that the Host check compares with.
 */
#include "search/search_server.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "base/fatal_error.h"
#include "base/option_number.h"
#include "retrieval/ranking_options.h"
#include "search/ascii_words_note.h"
#include "search/document_text.h"
#include "search/query_runner.h"
#include "search/search_json.h"
#include "search/search_page.h"
#include "search/snippet_finder.h"
#include "search/text_bytes.h"

namespace toolchain {

namespace {

constexpr int kTimeoutSeconds = 5;
// Workers compute answers; the connections wait on one thread meanwhile.
int serverWorkers() {
  // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that 4 workers,
  // as it does for 2 cores, and 32 cores give 16.
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 4u, 16u));
}

// What every answer carries: the pages load nothing and run nothing.
void addSafetyHeaders(HttpAnswer& answer) {
  // Put in front, so headers set earlier, such as Allow, are kept. The policy makes browsers block
  // scripts, images and outside style sheets, so a page that starts to use one of them needs a
  // change here as well.
  answer.headers.insert(answer.headers.begin(),
                        {{"Content-Security-Policy",
                          "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                          "frame-ancestors 'none'"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Referrer-Policy", "no-referrer"},
                         {"Cache-Control", "no-store"}});
}

// Adds no common headers: answer() does so for the replies it returns, and formAnswer for those
// that bypass answer().
HttpAnswer messageAnswer(int status, std::string_view title, std::string_view message) {
  HttpAnswer answer;
  answer.status = status;
  answer.body = renderMessagePage(title, message);
  return answer;
}

// The answer to a request that could not be read (or came too slowly, or
// found the server full): always closes the connection.
HttpAnswer formAnswer(int status) {
  const char* message = status == 408   ? "The request did not arrive in time."
                        : status == 414 ? "The address is too long."
                        : status == 431 ? "The request's header is too large."
                        : status == 503 ? "The server has too many connections; try again."
                        : status == 505 ? "Only HTTP/1.0 and HTTP/1.1 are spoken here."
                        : status == 501 ? "Request bodies are not accepted."
                                        : "The request was not understood.";
  HttpAnswer answer = messageAnswer(status, httpReason(status), message);
  answer.close = true;
  addSafetyHeaders(answer);
  return answer;
}

bool isLoopbackAddress(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// A page parameter read as a whole number from 0 on (option_number.h), or
// -1 when it is not one.
int32_t pageNumber(const std::string& text) {
  // The upper limit keeps the cast exact. Callers turn the -1 into a default of their own or, for
  // a document number, into a 404 page.
  return static_cast<int32_t>(
      readWholeNumber(text, {0, std::numeric_limits<int32_t>::max()}).value_or(-1));
}

// True for "127.a.b.c" written as a dotted IPv4 address (each part 0 to
// 255, without leading zeros).
bool isLoopbackIpv4(std::string_view name) {
  int parts = 0;
  size_t start = 0;
  // The <= lets a trailing dot fail: in "127.0.0.1." start reaches 10, the size, and the empty
  // part found there is refused. Without that dot the size is 9, so start at 10 ends the loop.
  while (start <= name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    const std::string_view part = name.substr(start, dot - start);
    // At most three digits reach std::stoi below, so it can neither overflow nor throw.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    if (std::stoi(std::string(part)) > 255) return false;
    if (parts == 0 && part != "127") return false;
    ++parts;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

// The answer callback captures this, so the object must stay at its address for as long as server_
// uses it. The 408 and 503 answers are formatted once here, since they do not depend on the
// connection.
SearchServer::SearchServer(const SearchEngine& engine, std::string indexName,
                           SearchOptions defaults)
    : engine_(engine), index_name_(std::move(indexName)), defaults_(defaults) {
  ConnectionServer::Protocol protocol;
  protocol.frame = [](std::string_view received) {
    const HttpHeadParse parse = parseHttpRequestHead(received);
    ConnectionServer::Framing framing;
    if (parse.outcome == HttpHeadParse::Outcome::kComplete) {
      framing.kind = ConnectionServer::Framing::Kind::kRequest;
      framing.length = parse.length;
    } else if (parse.outcome == HttpHeadParse::Outcome::kError) {
      framing.kind = ConnectionServer::Framing::Kind::kReject;
      // false because the method of a refused request is not known here, so the answer is written
      // with its body.
      framing.answer = formatHttpAnswer(formAnswer(parse.status), false);
    }
    return framing;
  };
  protocol.answer = [this](std::string_view bytes) {
    // The frame callback hands on just a length, so the head is parsed a second time to get the
    // request's fields.
    const HttpHeadParse parse = parseHttpRequestHead(bytes);
    HttpAnswer reply = answer(parse.request);
    return ConnectionServer::Reply{formatHttpAnswer(reply, parse.request.method == "HEAD"),
                                   reply.close};
  };
  protocol.timeoutAnswer = formatHttpAnswer(formAnswer(408), false);
  protocol.busyAnswer = formatHttpAnswer(formAnswer(503), false);
  ConnectionServer::Limits limits;
  limits.workers = serverWorkers();
  limits.requestSeconds = kTimeoutSeconds;
  limits.writeSeconds = kTimeoutSeconds;
  server_ = std::make_unique<ConnectionServer>(std::move(protocol), limits);
}

SearchServer::~SearchServer() = default;

bool SearchServer::hostAllowed(std::string_view host) const {
  if (!loopback_) return true;
  std::string_view name = host;
  std::string_view port;
  // An IPv6 address contains colons itself, so the port is looked for after the closing bracket;
  // the brackets stay in name for the comparison below.
  if (!name.empty() && name.front() == '[') {
    const size_t close = name.find(']');
    if (close == std::string_view::npos) return false;
    port = name.substr(close + 1);
    name = name.substr(0, close + 1);
  } else if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
    port = name.substr(colon);
    name = name.substr(0, colon);
  }
  // port still has its colon, so 2 to 6 characters mean one to five digits. A missing port is
  // accepted, and the number is not compared with the bound port.
  if (!port.empty() &&
      (port.size() < 2 || port.size() > 6 || port[0] != ':' ||
       !std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
    return false;
  }
  const std::string lower = asciiLowerCase(name);
  // The listen address is kept without brackets but Host carries them, so they are added for the
  // comparison.
  const bool ipv6 = listen_address_.find(':') != std::string::npos;
  return lower == "localhost" || lower == "[::1]" || isLoopbackIpv4(lower) ||
         lower == (ipv6 ? "[" + listen_address_ + "]" : listen_address_);
}

// Returns the port really in use, which the caller needs when it passed 0 to get a free one. A
// failure ends in failOnStderr instead of a negative result.
int SearchServer::bind(const std::string& address, int port) {
  loopback_ = isLoopbackAddress(address);
  listen_address_ = address == "localhost" ? "127.0.0.1" : address;
  std::string error;
  const int bound = server_->listen(listen_address_, port, error);
  if (bound < 0) {
    failOnStderr(
        "search: cannot listen on " + address + ":" + std::to_string(port) + ": " + error + "\n",
        1);
  }
  return bound;
}

void SearchServer::serve() { server_->serve(); }

void SearchServer::stop() { server_->stop(); }

// The Host check comes first, so a refused request learns nothing about paths or documents. A new
// branch should set reply and not return early, or the connection flag and the common headers at
// the end are missed.
HttpAnswer SearchServer::answer(const HttpRequest& request) {
  HttpAnswer reply;
  if (!hostAllowed(request.header("host"))) {
    reply = messageAnswer(403, "Forbidden", "This server answers requests for localhost only.");
  } else if (request.method != "GET" && request.method != "HEAD") {
    reply = messageAnswer(405, "Method not allowed", "This server answers GET and HEAD only.");
    reply.headers.emplace_back("Allow", "GET, HEAD");
  } else if (request.path == "/") {
    reply = answerSearch(request);
  } else if (request.path == "/api/search") {
    reply = answerApiSearch(request);
  } else if (request.path.rfind("/doc/", 0) == 0) {
    reply = answerDocument(std::string_view(request.path).substr(5), request);
  } else {
    reply = messageAnswer(404, "Not found", "There is no such page or document.");
  }
  // A body is not read, so the connection cannot go on after it.
  reply.close = reply.close || !request.keepAlive || request.hasBody;
  addSafetyHeaders(reply);
  return reply;
}

// Does not refuse a request: an unusable value falls back to a default or is cut to its limit, and
// the length of the query is left for the handlers to check.
SearchPageContent SearchServer::readSearchRequest(const HttpRequest& request) const {
  SearchPageContent content;
  content.indexName = index_name_;
  content.query = request.parameter("q");
  content.options = defaults_;
  content.offersFeedback = engine_.offersFeedback();
  const std::string score = request.parameter("score");
  content.options.scoring.kind =
      score == "bm25"                            ? ScoringModel::Kind::kBm25
      : score == "lm" && content.offersFeedback  ? ScoringModel::Kind::kDirichlet
      : score == "dfr" && content.offersFeedback ? ScoringModel::Kind::kDfr
                                                 : ScoringModel::Kind::kDotProduct;
  content.options.bm25 = content.options.scoring.kind == ScoringModel::Kind::kBm25;
  // A missing parameter keeps the server's own feedback setting, while an empty or unknown value
  // turns feedback off.
  if (request.hasParameter("feedback")) {
    const std::string feedback = request.parameter("feedback");
    if (feedback == "default") {
      // The tuned setting, as "--feedback default" gives it.
      RankingOptions ranking;
      ranking.scoring = content.options.scoring;
      ranking.scoreGiven = content.options.scoring.kind != ScoringModel::Kind::kDotProduct;
      ranking.feedbackDefault = true;
      ranking.feedback.method = defaultFeedback().feedback.method;
      ranking.applyFeedbackDefault();
      // The scoring is copied back because applyFeedbackDefault() may have changed it, and bm25 is
      // derived again from the result.
      content.options.scoring = ranking.scoring;
      content.options.bm25 = ranking.scoring.kind == ScoringModel::Kind::kBm25;
      content.options.feedback = ranking.feedback;
      content.options.bm25Parameters = ranking.bm25;
      content.defaultFeedback = true;
    } else {
      content.options.feedback.method = feedback == "rm3"   ? FeedbackSettings::Method::kRm3
                                        : feedback == "bo1" ? FeedbackSettings::Method::kBo1
                                                            : FeedbackSettings::Method::kNone;
    }
  }
  const int32_t weight = pageNumber(request.parameter("weight"));
  content.options.weightMethod = weight >= 1 && weight <= 3 ? weight : 1;
  const int32_t k = pageNumber(request.parameter("k"));
  content.options.k = k >= 1 ? std::min(k, kMaxPageHits) : kPageHitChoices[0];
  content.searched = request.hasParameter("q");
  const int32_t page = pageNumber(request.parameter("page"));
  content.page = page >= 1 ? std::min(page, kMaxPage) : 1;
  // Page 3 with 10 hits a page starts after 20. The limits on page and k above also bound this
  // product.
  content.options.offset = (content.page - 1) * content.options.k;
  return content;
}

SearchResponse SearchServer::runSearch(const SearchPageContent& content) const {
  if (search_hook_) search_hook_();
  return runSearchQuery(engine_, content.query, content.options);
}

HttpAnswer SearchServer::answerSearch(const HttpRequest& request) {
  HttpAnswer reply;
  SearchPageContent content = readSearchRequest(request);
  // Tested before the search, so an overlong query costs no ranking; the cut keeps the page from
  // carrying it back whole.
  if (content.query.size() > kMaxQueryBytes) {
    content.query.resize(kMaxQueryBytes);
    content.message = "The query is longer than " + std::to_string(kMaxQueryBytes) +
                      " bytes; shorten it and search again.";
    reply.status = 400;
  } else if (content.searched) {
    content.notice = asciiWordsNote(content.query);
    if (!content.notice.empty()) content.notice[0] = 'W';
    SearchResponse found = runSearch(content);
    content.hits = std::move(found.hits);
    content.total = found.total;
    if (found.noTerms)
      content.message = "The query has no terms after stopword removal and stemming.";
  }
  reply.body = renderSearchPage(content);
  return reply;
}

HttpAnswer SearchServer::answerApiSearch(const HttpRequest& request) {
  HttpAnswer reply;
  reply.contentType = "application/json; charset=utf-8";
  const SearchPageContent content = readSearchRequest(request);
  // Unlike the search page, which is shown without q as well, this path treats a missing q as an
  // error. A search without hits is still answered as a normal result.
  if (!content.searched) {
    reply.status = 400;
    reply.body = renderJsonError("the parameter q (the query) is missing");
  } else if (content.query.size() > kMaxQueryBytes) {
    reply.status = 400;
    reply.body =
        renderJsonError("the query is longer than " + std::to_string(kMaxQueryBytes) + " bytes");
  } else {
    reply.body = renderSearchJson(content.query, runSearch(content), content.options.offset);
  }
  return reply;
}

HttpAnswer SearchServer::answerDocument(std::string_view number, const HttpRequest& request) {
  const bool digits = !number.empty() && std::all_of(number.begin(), number.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
  const int32_t document = digits ? pageNumber(std::string(number)) : -1;
  const SearchPageContent content = readSearchRequest(request);
  // q is optional here; with a missing or overlong one the document is shown without marks and
  // without a link back.
  const bool marked = content.searched && content.query.size() <= kMaxQueryBytes;
  std::string path;
  std::vector<std::string> terms;
  if (document >= 0) {
    path = engine_.documentPath(document);
    if (marked) terms = engine_.queryTerms(content.query);
  }
  DocumentPageContent page;
  page.document = document;
  page.path = path;
  // The document's text (a record's from where the index says it is), up
  // to kMaxDocumentBytes of it.
  DocumentText text(engine_.documentSource(document));
  // A bad number leaves path empty, so it gets the same 404 as an unknown document or a text that
  // cannot be opened.
  if (path.empty() || !text.isOpen()) {
    return messageAnswer(404, "Not found", "The index holds no such document.");
  }
  page.text.assign(kMaxDocumentBytes, '\0');
  size_t filled = 0;
  // read() may deliver less than asked for, so the loop goes on until the buffer is full or 0
  // marks the end; the resize then drops the unused rest.
  while (filled < page.text.size()) {
    const size_t got = text.read(page.text.data() + filled, page.text.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  page.text.resize(filled);
  char more = 0;
  // A full buffer alone does not tell whether text is left, so one more byte is tried: a document
  // of exactly kMaxDocumentBytes counts as whole, one byte more makes it cut.
  if (filled < kMaxDocumentBytes || text.read(&more, 1) == 0) {
    // The whole text is shown.
    page.totalBytes = page.text.size();
  } else {
    // Cut: the whole document's size in bytes, more than is shown.
    uint64_t bytes = 0;
    if (const std::optional<DocumentOrigin> origin = engine_.documentOrigin(document)) {
      bytes = origin->length;
    } else {
      std::error_code error;
      bytes = std::filesystem::file_size(engine_.openablePath(path), error);
      // On failure file_size returns the largest value of its type, which the max below would take
      // for the size.
      if (error) bytes = 0;
    }
    // The shown length plus one is the least that is known to exist, so the total stays above what
    // is shown even when the size came out as 0.
    page.totalBytes = std::max<uint64_t>(bytes, page.text.size() + 1);
  }
  page.title = text.title();
  if (marked) {
    // Every occurrence of a query term, and the way back to the results.
    SnippetFinder finder(terms);
    // Searches the shown text, so terms beyond the cut get no mark.
    for (const SnippetFinder::Match& match : finder.matchesIn(page.text))
      page.marks.push_back(match.mark);
    page.resultsLink = "/?" + searchPageParameters(content, content.page);
  }
  HttpAnswer reply;
  reply.body = renderDocumentPage(page);
  return reply;
}

}  // namespace toolchain
