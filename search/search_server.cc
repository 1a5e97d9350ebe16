#include "search/search_server.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "base/fatal_error.h"
#include "base/file.h"
#include "base/option_number.h"
#include "retrieval/ranking_options.h"
#include "search/search_page.h"

namespace {

constexpr int kTimeoutSeconds = 5;
constexpr size_t kMaxRequestBody = 4096;
constexpr size_t kServerThreads = 4;
constexpr const char kHtml[] = "text/html; charset=utf-8";

void setSafetyHeaders(httplib::Response& response) {
  // The pages load nothing and run nothing.
  response.set_header("Content-Security-Policy",
                      "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                      "frame-ancestors 'none'");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Referrer-Policy", "no-referrer");
  response.set_header("Cache-Control", "no-store");
}

void answerMessage(httplib::Response& response, int status, std::string_view title,
                   std::string_view message) {
  response.status = status;
  response.set_content(renderMessagePage(title, message), kHtml);
}

bool isLoopbackAddress(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// A page parameter read as a whole number from 0 on (option_number.h), or
// -1 when it is not one.
int32_t pageNumber(const std::string& text) {
  return static_cast<int32_t>(
      readWholeNumber(text, {0, std::numeric_limits<int32_t>::max()}).value_or(-1));
}

}  // namespace

SearchServer::SearchServer(const SearchEngine& engine, std::string indexName, SearchOptions defaults)
    : engine_(engine),
      index_name_(std::move(indexName)),
      defaults_(defaults),
      server_(new httplib::Server) {
  httplib::Server& server = *server_;
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_read_timeout(kTimeoutSeconds, 0);
  server.set_write_timeout(kTimeoutSeconds, 0);
  server.set_keep_alive_timeout(kTimeoutSeconds);
  server.set_payload_max_length(kMaxRequestBody);
  server.set_pre_routing_handler([this](const httplib::Request& request,
                                        httplib::Response& response) {
    setSafetyHeaders(response);
    if (hostAllowed(request)) return httplib::Server::HandlerResponse::Unhandled;
    answerMessage(response, 403, "Forbidden", "This server answers requests for localhost only.");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
    answerSearch(request, response);
  });
  server.Get(R"(/doc/([0-9]+))", [this](const httplib::Request& request,
                                       httplib::Response& response) {
    answerDocument(request, response);
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    if (response.status == 404) {
      answerMessage(response, 404, "Not found", "There is no such page or document.");
    } else {
      answerMessage(response, response.status, "Bad request", "The request was not understood.");
    }
  });
}

SearchServer::~SearchServer() = default;

bool SearchServer::hostAllowed(const httplib::Request& request) const {
  if (!loopback_) return true;
  std::string host = request.get_header_value("Host");
  // Drop the port: after the last ':' unless that is inside "[::1]".
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos) host.erase(colon);
  return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

int SearchServer::bind(const std::string& address, int port) {
  loopback_ = isLoopbackAddress(address);
  const int bound = port == 0 ? server_->bind_to_any_port(address)
                              : (server_->bind_to_port(address, port) ? port : -1);
  if (bound < 0) {
    failOnStderr("search: cannot listen on " + address + ":" + std::to_string(port) + "\n", 1);
  }
  return bound;
}

void SearchServer::serve() { server_->listen_after_bind(); }

void SearchServer::stop() { server_->stop(); }

void SearchServer::answerSearch(const httplib::Request& request, httplib::Response& response) {
  SearchPageContent content;
  content.indexName = index_name_;
  content.query = request.get_param_value("q");
  content.options = defaults_;
  content.offersFeedback = engine_.offersFeedback();
  const std::string score = request.get_param_value("score");
  content.options.scoring.kind =
      score == "bm25"                            ? ScoringModel::Kind::kBm25
      : score == "lm" && content.offersFeedback  ? ScoringModel::Kind::kDirichlet
      : score == "dfr" && content.offersFeedback ? ScoringModel::Kind::kDfr
                                                 : ScoringModel::Kind::kDotProduct;
  content.options.bm25 = content.options.scoring.kind == ScoringModel::Kind::kBm25;
  if (request.has_param("feedback")) {
    const std::string feedback = request.get_param_value("feedback");
    if (feedback == "default") {
      // The tuned setting, as "--feedback default" gives it.
      RankingOptions ranking;
      ranking.scoring = content.options.scoring;
      ranking.scoreGiven = content.options.scoring.kind != ScoringModel::Kind::kDotProduct;
      ranking.feedbackDefault = true;
      ranking.feedback.method = defaultFeedback().feedback.method;
      ranking.applyFeedbackDefault();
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
  const int32_t weight = pageNumber(request.get_param_value("weight"));
  content.options.weightMethod = weight >= 1 && weight <= 3 ? weight : 1;
  const int32_t k = pageNumber(request.get_param_value("k"));
  content.options.k = k >= 1 ? std::min(k, kMaxPageHits) : kPageHitChoices[0];
  content.searched = request.has_param("q");
  if (content.query.size() > kMaxQueryBytes) {
    content.query.resize(kMaxQueryBytes);
    content.message = "The query is longer than " + std::to_string(kMaxQueryBytes) +
                      " bytes; shorten it and search again.";
    response.status = 400;
  } else if (content.searched) {
    if (search_hook_) search_hook_();
    SearchResponse found = engine_.search(content.query, content.options);
    content.hits = std::move(found.hits);
    if (found.noTerms) content.message = "The query has no terms after stopword removal and stemming.";
  }
  response.set_content(renderSearchPage(content), kHtml);
}

void SearchServer::answerDocument(const httplib::Request& request, httplib::Response& response) {
  const int32_t document = pageNumber(request.matches[1].str());
  std::string path;
  if (document >= 0) path = engine_.documentPath(document);
  File file = path.empty() ? File() : File::openForReading(path);
  if (!file.isOpen()) {
    answerMessage(response, 404, "Not found", "The index holds no such document.");
    return;
  }
  std::string text(kMaxDocumentBytes, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file.get()));
  std::error_code error;
  uint64_t size = std::filesystem::file_size(path, error);
  if (error || size < text.size()) size = text.size();
  response.set_content(renderDocumentPage(document, path, text, size), kHtml);
}
