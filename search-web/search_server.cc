#include "search-web/search_server.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/fatal_error.h"
#include "base/option_number.h"
#include "retrieval/ranking_options.h"
#include "search-engine/ascii_words_note.h"
#include "search-engine/document_text.h"
#include "search-engine/query_runner.h"
#include "search-engine/snippet_finder.h"
#include "search-engine/text_bytes.h"
#include "search-web/search_json.h"
#include "search-web/search_page.h"

namespace toolchain {

namespace {

constexpr int kTimeoutSeconds = 5;
// Workers compute answers; the connections wait on one thread meanwhile.
int serverWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 4u, 16u));
}

// What every answer carries: the pages load nothing and run nothing.
void addSafetyHeaders(HttpAnswer& answer) {
  answer.headers.insert(answer.headers.begin(),
                        {{"Content-Security-Policy",
                          "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                          "frame-ancestors 'none'"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Referrer-Policy", "no-referrer"},
                         {"Cache-Control", "no-store"}});
}

HttpAnswer messageAnswer(int status, std::string_view title, std::string_view message) {
  HttpAnswer answer;
  answer.status = status;
  answer.body = renderMessagePage(title, message);
  return answer;
}

// The answer to a request that could not be read (or came too slowly, or
// found the server full, or could not be answered): always closes the
// connection.
HttpAnswer formAnswer(int status) {
  const char* message = status == 408   ? "The request did not arrive in time."
                        : status == 414 ? "The address is too long."
                        : status == 431 ? "The request's header is too large."
                        : status == 503 ? "The server has too many connections; try again."
                        : status == 505 ? "Only HTTP/1.0 and HTTP/1.1 are spoken here."
                        : status == 501 ? "Request bodies are not accepted."
                        : status == 500 ? "The server could not answer this request."
                                        : "The request was not understood.";
  HttpAnswer answer = messageAnswer(status, httpReason(status), message);
  answer.close = true;
  addSafetyHeaders(answer);
  return answer;
}

bool isLoopbackAddress(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// The parameters a search request may carry.
constexpr std::string_view kParameters[] = {"q", "score", "weight", "feedback", "k", "page"};
constexpr const char kParameterList[] = "q, score, weight, feedback, k and page";

// The first parameter name of the query string `query` that is none of
// kParameters, decoded; "" when there is none. Empty pieces ("a=1&&b=2", a
// trailing '&') name nothing.
std::string unknownParameter(std::string_view query) {
  size_t start = 0;
  while (start < query.size()) {
    size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    const std::string_view pair = query.substr(start, amp - start);
    start = amp + 1;
    if (pair.empty()) continue;
    const std::string name = decodeQueryComponent(pair.substr(0, pair.find('=')));
    if (std::find(std::begin(kParameters), std::end(kParameters), name) == std::end(kParameters)) {
      return name.empty() ? "=" : name;
    }
  }
  return "";
}

// The score the parameter value `name` chooses; none for a name of no score.
std::optional<ScoringModel::Kind> scoreKind(std::string_view name) {
  for (const ScoringModel::Kind kind : {ScoringModel::Kind::kDotProduct, ScoringModel::Kind::kBm25,
                                        ScoringModel::Kind::kDirichlet, ScoringModel::Kind::kDfr}) {
    if (scoreName(kind) == name) return kind;
  }
  return std::nullopt;
}

// A piece of a request's path with %XX as the byte XX; '+' stays '+' (it
// stands for a blank only in a query string).
std::string decodePathPiece(std::string_view text) {
  std::string plus;
  for (char c : text) {
    if (c == '+') {
      plus += "%2B";
    } else {
      plus += c;
    }
  }
  return decodeQueryComponent(plus);
}

// What a refusal says on the page: its first letter capitalised, a full stop
// at its end.
std::string sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text + ".";
}

// The reason of a refusal of the index's files, for an answer: the words of
// its message as the table gives them (without "Error: " and the newline),
// and what to do about it. A status is worded by `wording` first.
std::string damageReason(const FatalError& thrown, const StatusWording& wording) {
  const FatalError error = thrown.worded() || !wording ? thrown : wording(thrown.errorStatus());
  std::string reason = error.reason().empty() ? error.message() : error.reason();
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  if (!error.detail().empty()) reason += " (" + error.detail() + ")";
  return reason;
}

// True for "127.a.b.c" written as a dotted IPv4 address (each part 0 to
// 255, without leading zeros).
bool isLoopbackIpv4(std::string_view name) {
  int parts = 0;
  size_t start = 0;
  while (start <= name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    const std::string_view part = name.substr(start, dot - start);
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

SearchServer::SearchServer(const SearchEngine& engine, std::string indexName,
                           SearchOptions defaults, RankingOptions ranking, int workers)
    : engine_(engine), index_name_(std::move(indexName)), defaults_(defaults), ranking_(ranking) {
  ConnectionServer::Protocol protocol;
  protocol.frame = [](std::string_view received) {
    const HttpHeadParse parse = parseHttpRequestHead(received);
    ConnectionServer::Framing framing;
    if (parse.outcome == HttpHeadParse::Outcome::kComplete) {
      framing.kind = ConnectionServer::Framing::Kind::kRequest;
      framing.length = parse.length;
    } else if (parse.outcome == HttpHeadParse::Outcome::kError) {
      framing.kind = ConnectionServer::Framing::Kind::kReject;
      framing.answer = formatHttpAnswer(formAnswer(parse.status), false);
    }
    return framing;
  };
  protocol.answer = [this](std::string_view bytes) {
    bool head = false;
    try {
      const HttpHeadParse parse = parseHttpRequestHead(bytes);
      head = parse.request.method == "HEAD";
      HttpAnswer reply = answer(parse.request);
      return ConnectionServer::Reply{formatHttpAnswer(reply, head), reply.close};
    } catch (...) {
      // What answer() does not turn into an answer of its own (a damaged
      // file it does): the client still learns that the server failed.
      return ConnectionServer::Reply{formatHttpAnswer(formAnswer(500), head), true};
    }
  };
  // What the connection server sends when even the answer above fails.
  protocol.failureAnswer = formatHttpAnswer(formAnswer(500), false);
  protocol.timeoutAnswer = formatHttpAnswer(formAnswer(408), false);
  protocol.busyAnswer = formatHttpAnswer(formAnswer(503), false);
  ConnectionServer::Limits limits;
  limits.workers = workers > 0 ? workers : serverWorkers();
  limits.requestSeconds = kTimeoutSeconds;
  limits.writeSeconds = kTimeoutSeconds;
  server_ = std::make_unique<ConnectionServer>(std::move(protocol), limits);
}

SearchServer::~SearchServer() = default;

bool SearchServer::hostAllowed(std::string_view host) const {
  if (!loopback_) return true;
  std::string_view name = host;
  std::string_view port;
  if (!name.empty() && name.front() == '[') {
    const size_t close = name.find(']');
    if (close == std::string_view::npos) return false;
    port = name.substr(close + 1);
    name = name.substr(0, close + 1);
  } else if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
    port = name.substr(colon);
    name = name.substr(0, colon);
  }
  if (!port.empty() &&
      (port.size() < 2 || port.size() > 6 || port[0] != ':' ||
       !std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
    return false;
  }
  const std::string lower = asciiLowerCase(name);
  const bool ipv6 = listen_address_.find(':') != std::string::npos;
  return lower == "localhost" || lower == "[::1]" || isLoopbackIpv4(lower) ||
         lower == (ipv6 ? "[" + listen_address_ + "]" : listen_address_);
}

int SearchServer::bind(const std::string& address, int port) {
  loopback_ = isLoopbackAddress(address);
  listen_address_ = address == "localhost" ? "127.0.0.1" : address;
  std::string error;
  const int bound = server_->listen(listen_address_, port, error);
  if (bound < 0) {
    failWith({.kind = ErrorKind::kCannotListen, .value = address, .other = error, .count = port});
  }
  return bound;
}

void SearchServer::serve() { server_->serve(); }

void SearchServer::stop() { server_->stop(); }

HttpAnswer SearchServer::answer(const HttpRequest& request) {
  HttpAnswer reply;
  if (!hostAllowed(request.header("host"))) {
    reply = messageAnswer(403, "Forbidden", "This server answers requests for localhost only.");
  } else if (request.method != "GET" && request.method != "HEAD") {
    reply = messageAnswer(405, "Method not allowed", "This server answers GET and HEAD only.");
    reply.headers.emplace_back("Allow", "GET, HEAD");
  } else {
    try {
      if (request.path == "/") {
        reply = answerSearch(request);
      } else if (request.path == "/api/search") {
        reply = answerApiSearch(request);
      } else if (request.path.rfind("/doc/", 0) == 0) {
        reply = answerDocument(std::string_view(request.path).substr(5), request);
      } else {
        reply = messageAnswer(404, "Not found", "There is no such page or document.");
      }
    } catch (const FatalError& error) {
      // A file of the index that fails its check where this request reads
      // it (the searches say so in their own answers).
      reply = messageAnswer(
          500, "Internal server error",
          "This request cannot be answered: " + sentence(damageReason(error, wording_)));
    }
  }
  // A body is not read, so the connection cannot go on after it.
  reply.close = reply.close || !request.keepAlive || request.hasBody;
  addSafetyHeaders(reply);
  return reply;
}

std::string SearchServer::readSearchRequest(const HttpRequest& request,
                                            SearchPageContent& content) const {
  content.indexName = index_name_;
  content.query = request.parameter("q");
  content.searched = request.hasParameter("q");
  content.offersFeedback = engine_.offersFeedback();
  content.options = defaults_;
  if (const std::string unknown = unknownParameter(request.query); !unknown.empty()) {
    return "there is no parameter '" + unknown + "' (the parameters are " + kParameterList + ")";
  }
  // The command line's ranking, with the request's score and feedback
  // method in place of its own.
  RankingOptions ranking = ranking_;
  if (request.hasParameter("score")) {
    const std::string score = request.parameter("score");
    const std::optional<ScoringModel::Kind> kind = scoreKind(score);
    if (!kind.has_value()) {
      return "the parameter score takes dot, bm25, lm or dfr, not '" + score + "'";
    }
    if (!content.offersFeedback &&
        (*kind == ScoringModel::Kind::kDirichlet || *kind == ScoringModel::Kind::kDfr)) {
      return "score=" + score + " needs an index of one document index, not of shards";
    }
    ranking.scoring.kind = *kind;
    ranking.scoreGiven = true;
  }
  if (request.hasParameter("feedback")) {
    const std::string feedback = request.parameter("feedback");
    if (feedback == "none") {
      ranking.feedback.method = FeedbackSettings::Method::kNone;
      ranking.feedbackDefault = false;
    } else if (feedback == "rm3" || feedback == "bo1" || feedback == "default") {
      if (!content.offersFeedback) {
        return "feedback=" + feedback + " needs an index of one document index, not of shards";
      }
      ranking.feedbackDefault = feedback == "default";
      ranking.feedback.method =
          feedback == "bo1" ? FeedbackSettings::Method::kBo1 : FeedbackSettings::Method::kRm3;
    } else {
      return "the parameter feedback takes none, default, rm3 or bo1, not '" + feedback + "'";
    }
  }
  ranking.applyFeedbackDefault();
  content.options.scoring = ranking.scoring;
  content.options.bm25 = ranking.scoring.kind == ScoringModel::Kind::kBm25;
  content.options.feedback = ranking.feedback;
  content.options.bm25Parameters = ranking.bm25;
  content.defaultFeedback = ranking.feedbackDefault && ranking.feedbackOn();
  content.options.k = std::min(content.options.k, kMaxPageHits);
  content.page = 1;
  std::string refusal;
  auto number = [&](const char* name, WholeRange range, int32_t& value) {
    if (!refusal.empty() || !request.hasParameter(name)) return;
    const std::string text = request.parameter(name);
    const std::optional<int64_t> read = readWholeNumber(text, range);
    if (read.has_value()) {
      value = static_cast<int32_t>(*read);
    } else {
      refusal = wholeRangeDetail("the parameter " + std::string(name), range, text.c_str());
    }
  };
  number("weight", WholeRange{1, 3}, content.options.weightMethod);
  number("k", WholeRange{1, kMaxPageHits}, content.options.k);
  number("page", WholeRange{1, kMaxPage}, content.page);
  content.options.offset = (content.page - 1) * content.options.k;
  return refusal;
}

std::string SearchServer::documentLink(int32_t document, const std::string& docno) const {
  if (!docno.empty() && engine_.documentNamed(docno) == document) {
    return "/doc/" + encodeQueryComponent(docno);
  }
  // By its number; leading zeros keep it apart from a docno of those digits.
  std::string number = std::to_string(document);
  while (engine_.documentNamed(number).has_value()) number.insert(0, 1, '0');
  return "/doc/" + number;
}

SearchResponse SearchServer::runSearch(const SearchPageContent& content) const {
  if (search_hook_) search_hook_();
  SearchResponse found = runSearchQuery(engine_, content.query, content.options);
  // What the weighting says goes to standard output, as the console's does.
  if (!found.console.empty()) std::fwrite(found.console.data(), 1, found.console.size(), stdout);
  return found;
}

HttpAnswer SearchServer::answerSearch(const HttpRequest& request) {
  HttpAnswer reply;
  SearchPageContent content;
  const std::string refusal = readSearchRequest(request, content);
  if (!refusal.empty()) {
    content.message = sentence(refusal);
    reply.status = 400;
  } else if (content.query.size() > kMaxQueryBytes) {
    content.query.resize(kMaxQueryBytes);
    content.message = "The query is longer than " + std::to_string(kMaxQueryBytes) +
                      " bytes; shorten it and search again.";
    reply.status = 400;
  } else if (content.searched) {
    content.notice = asciiWordsNote(content.query);
    if (!content.notice.empty()) content.notice[0] = 'W';
    try {
      SearchResponse found = runSearch(content);
      for (SearchHit& hit : found.hits) {
        hit.link = documentLink(hit.document, engine_.documentName(hit.document));
      }
      content.hits = std::move(found.hits);
      content.total = found.total;
      if (found.noTerms)
        content.message = "The query has no terms after stopword removal and stemming.";
    } catch (const FatalError& error) {
      // The index's files are damaged where this search reads them.
      content.message =
          "This search cannot be answered: " + sentence(damageReason(error, wording_));
      reply.status = 500;
    }
  }
  reply.body = renderSearchPage(content);
  return reply;
}

HttpAnswer SearchServer::answerApiSearch(const HttpRequest& request) {
  HttpAnswer reply;
  reply.contentType = "application/json; charset=utf-8";
  SearchPageContent content;
  const std::string refusal = readSearchRequest(request, content);
  if (!refusal.empty()) {
    reply.status = 400;
    reply.body = renderJsonError(refusal);
  } else if (!content.searched) {
    reply.status = 400;
    reply.body = renderJsonError("the parameter q (the query) is missing");
  } else if (content.query.size() > kMaxQueryBytes) {
    reply.status = 400;
    reply.body =
        renderJsonError("the query is longer than " + std::to_string(kMaxQueryBytes) + " bytes");
  } else {
    try {
      reply.body = renderSearchJson(content.query, runSearch(content), content.options.offset);
    } catch (const FatalError& error) {
      reply.status = 500;
      reply.body = renderJsonError(damageReason(error, wording_));
    }
  }
  return reply;
}

HttpAnswer SearchServer::answerDocument(std::string_view name, const HttpRequest& request) {
  SearchPageContent content;
  if (const std::string refusal = readSearchRequest(request, content); !refusal.empty()) {
    return messageAnswer(400, "Bad request", sentence(refusal));
  }
  // By docno; a name of digits that is no document's docno is a number in
  // the index.
  const std::string docno = decodePathPiece(name);
  int32_t document = engine_.documentNamed(docno).value_or(-1);
  if (document < 0 && !docno.empty() &&
      std::all_of(docno.begin(), docno.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    document = static_cast<int32_t>(
        readWholeNumber(docno, {0, std::numeric_limits<int32_t>::max()}).value_or(-1));
  }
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
  if (path.empty() || !text.isOpen()) {
    return messageAnswer(404, "Not found", "The index holds no such document.");
  }
  page.text.assign(kMaxDocumentBytes, '\0');
  size_t filled = 0;
  while (filled < page.text.size()) {
    const size_t got = text.read(page.text.data() + filled, page.text.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  page.text.resize(filled);
  char more = 0;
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
      if (error) bytes = 0;
    }
    page.totalBytes = std::max<uint64_t>(bytes, page.text.size() + 1);
  }
  page.title = text.title();
  if (marked) {
    // Every occurrence of a query term, and the way back to the results.
    SnippetFinder finder(terms);
    for (const SnippetFinder::Match& match : finder.matchesIn(page.text))
      page.marks.push_back(match.mark);
    page.resultsLink = "/?" + searchPageParameters(content, content.page);
  }
  HttpAnswer reply;
  reply.body = renderDocumentPage(page);
  return reply;
}

}  // namespace toolchain
