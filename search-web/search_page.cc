#include "search-web/search_page.h"

#include <charconv>
#include <system_error>

#include "base/markup_text.h"
#include "base/number_format.h"
#include "search-web/http_request.h"

namespace toolchain {

namespace {

constexpr const char kStyle[] =
    "body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em;color:#222}"
    "h1{font-size:1.3em}h1 small{color:#666;font-weight:normal}"
    "form{margin:1em 0}input[type=search]{width:22em;font-size:1em}"
    "ol.hits{padding-left:2.5em}ol.hits li{margin:.7em 0}"
    ".score{color:#666;font-family:monospace;margin-right:.6em}"
    ".snippet{color:#444;margin-top:.2em}mark{background:#fe6;padding:0 .1em}"
    "pre{white-space:pre-wrap;word-wrap:break-word;background:#f6f6f6;padding:1em}"
    ".title{font-weight:bold}.note{color:#666}.notice{color:#a50}nav.pager a{margin-right:1em}";

std::string pageStart(std::string_view title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         escapeMarkup(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
}

constexpr const char kPageEnd[] = "</body>\n</html>\n";

void appendOption(std::string& out, std::string_view value, std::string_view label, bool selected) {
  out += "<option value=\"";
  out += escapeMarkup(value);
  out += selected ? "\" selected>" : "\">";
  out += escapeMarkup(label);
  out += "</option>";
}

void appendForm(std::string& out, const SearchPageContent& content) {
  const SearchOptions& options = content.options;
  out += "<form method=\"get\" action=\"/\">\n<input type=\"search\" name=\"q\" value=\"";
  out += escapeMarkup(content.query);
  out += "\" autofocus aria-label=\"query\">\n<select name=\"score\" aria-label=\"score\">";
  const ScoringModel::Kind kind = options.scoring.kind;
  appendOption(out, "dot", "dot product", kind == ScoringModel::Kind::kDotProduct);
  appendOption(out, "bm25", "BM25", kind == ScoringModel::Kind::kBm25);
  if (content.offersFeedback) {
    appendOption(out, "lm", "query likelihood", kind == ScoringModel::Kind::kDirichlet);
    appendOption(out, "dfr", "DFR InL2", kind == ScoringModel::Kind::kDfr);
  }
  out += "</select>\n<select name=\"weight\" aria-label=\"query weighting\">";
  appendOption(out, "1", "weightMethod 1: tf-idf", options.weightMethod == 1);
  appendOption(out, "2", "weightMethod 2: BM25 weight", options.weightMethod == 2);
  appendOption(out, "3", "weightMethod 3: log count, pivoted", options.weightMethod == 3);
  out += "</select>\n";
  if (content.offersFeedback) {
    const FeedbackSettings::Method method = options.feedback.method;
    out += "<select name=\"feedback\" aria-label=\"feedback\">";
    const bool chosen = content.defaultFeedback;
    appendOption(out, "none", "no feedback", method == FeedbackSettings::Method::kNone);
    appendOption(out, "default", "default feedback", chosen);
    appendOption(out, "rm3", "RM3 feedback", !chosen && method == FeedbackSettings::Method::kRm3);
    appendOption(out, "bo1", "Bo1 feedback", !chosen && method == FeedbackSettings::Method::kBo1);
    out += "</select>\n";
  }
  out += "<select name=\"k\" aria-label=\"hits\">";
  bool offered = false;
  for (int32_t k : kPageHitChoices) offered = offered || k == options.k;
  if (!offered) appendOption(out, std::to_string(options.k), std::to_string(options.k), true);
  for (int32_t k : kPageHitChoices) {
    appendOption(out, std::to_string(k), std::to_string(k) + " hits", k == options.k);
  }
  out += "</select>\n<button type=\"submit\">Search</button>\n</form>\n";
}

void appendPager(std::string& out, const SearchPageContent& content) {
  const bool previous = content.page > 1;
  const bool next = !content.hits.empty() && content.hits.back().rank < content.total;
  if (!previous && !next) return;
  out += "<nav class=\"pager\">";
  if (previous) {
    out += "<a rel=\"prev\" href=\"/?" +
           escapeMarkup(searchPageParameters(content, content.page - 1)) + "\">Previous</a> ";
  }
  if (next) {
    out += "<a rel=\"next\" href=\"/?" +
           escapeMarkup(searchPageParameters(content, content.page + 1)) + "\">Next</a>";
  }
  out += "</nav>\n";
}

}  // namespace

void appendMarked(std::string& out, std::string_view text,
                  const std::vector<Snippet::Mark>& marks) {
  size_t at = 0;
  for (const Snippet::Mark& mark : marks) {
    out += escapeMarkup(text.substr(at, mark.begin - at));
    out += "<mark>";
    out += escapeMarkup(text.substr(mark.begin, mark.end - mark.begin));
    out += "</mark>";
    at = mark.end;
  }
  out += escapeMarkup(text.substr(at));
}

std::string searchPageParameters(const SearchPageContent& content, int32_t page) {
  const SearchOptions& options = content.options;
  std::string parameters = "q=" + encodeQueryComponent(content.query);
  // Every choice is written out: one left out would be the server's default,
  // which need not be this page's.
  parameters += "&score=";
  parameters += scoreName(options.scoring.kind);
  parameters += "&weight=" + std::to_string(options.weightMethod);
  if (content.offersFeedback) {
    const FeedbackSettings::Method method = options.feedback.method;
    parameters += content.defaultFeedback                    ? "&feedback=default"
                  : method == FeedbackSettings::Method::kRm3 ? "&feedback=rm3"
                  : method == FeedbackSettings::Method::kBo1 ? "&feedback=bo1"
                                                             : "&feedback=none";
  }
  parameters += "&k=" + std::to_string(options.k);
  if (page > 1) parameters += "&page=" + std::to_string(page);
  return parameters;
}

std::string formatHitScore(const SearchHit& hit) {
  std::string text;
  appendGeneral(text, hit.score, hit.scoreDigits);
  return text;
}

std::string formatPageScore(const SearchHit& hit) {
  std::string text(32, '\0');
  for (;;) {
    const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(),
                                                       hit.score, std::chars_format::fixed, 4);
    if (written.ec == std::errc()) {
      text.resize(static_cast<size_t>(written.ptr - text.data()));
      break;
    }
    text.resize(text.size() * 2);
  }
  // A score that rounds to zero shows no sign.
  if (text == "-0.0000") text.erase(0, 1);
  return text;
}

std::string renderSearchPage(const SearchPageContent& content) {
  std::string out = pageStart(content.searched ? content.query + " - search" : "search");
  out += "<h1>search <small>";
  out += escapeMarkup(content.indexName);
  out += "</small></h1>\n";
  appendForm(out, content);
  if (!content.message.empty()) {
    out += "<p class=\"note\">";
    out += escapeMarkup(content.message);
    out += "</p>\n";
  } else if (content.searched) {
    if (!content.notice.empty()) {
      out += "<p class=\"notice\">";
      out += escapeMarkup(content.notice);
      out += "</p>\n";
    }
    out += "<p class=\"note count\">";
    if (!content.hits.empty()) {
      out += std::to_string(content.hits.front().rank) + "\u2013" +
             std::to_string(content.hits.back().rank) + " of ";
    }
    out += std::to_string(content.total);
    out += content.total == 1 ? " document" : " documents";
    out += "</p>\n<ol class=\"hits\" start=\"";
    out += std::to_string(content.hits.empty() ? 1 : content.hits.front().rank);
    out += "\">\n";
    for (const SearchHit& hit : content.hits) {
      const std::string score = formatHitScore(hit);
      const std::string link = hit.link.empty() ? "/doc/" + std::to_string(hit.document) : hit.link;
      const std::string document = std::to_string(hit.document);
      out += "<li data-rank=\"";
      out += std::to_string(hit.rank);
      out += "\" data-score=\"";
      out += score;
      out += "\" data-document=\"";
      out += document;
      out += "\">";
      if (!hit.title.empty()) {
        out += "<div class=\"title\">";
        out += escapeMarkup(hit.title);
        out += "</div>";
      }
      out += "<span class=\"score\">";
      out += formatPageScore(hit);
      out += "</span><a href=\"";
      out += escapeMarkup(link);
      out += "?";
      out += escapeMarkup(searchPageParameters(content, content.page));
      out += "\">";
      out += escapeMarkup(hit.path);
      out += "</a>\n<div class=\"snippet\">";
      appendMarked(out, hit.snippet.text, hit.snippet.marks);
      out += "</div></li>\n";
    }
    out += "</ol>\n";
    appendPager(out, content);
  }
  out += kPageEnd;
  return out;
}

std::string renderDocumentPage(const DocumentPageContent& content) {
  std::string out = pageStart(content.title.empty() ? content.path : content.title);
  if (!content.resultsLink.empty()) {
    out += "<p><a rel=\"up\" href=\"" + escapeMarkup(content.resultsLink) +
           "\">Back to the results</a></p>\n";
  }
  out += "<h1>";
  out += escapeMarkup(content.title.empty() ? content.path : content.title);
  out += "</h1>\n<p class=\"note\"><span class=\"path\">";
  out += escapeMarkup(content.path);
  out += "</span>, document ";
  out += std::to_string(content.document);
  if (!content.marks.empty()) {
    out += ", " + std::to_string(content.marks.size()) +
           (content.marks.size() == 1 ? " match" : " matches");
  }
  out += "</p>\n";
  if (content.text.size() < content.totalBytes) {
    out += "<p class=\"note\">The first " + std::to_string(content.text.size()) + " of " +
           std::to_string(content.totalBytes) + " bytes.</p>\n";
  }
  out += "<pre>";
  appendMarked(out, content.text, content.marks);
  out += "</pre>\n";
  out += kPageEnd;
  return out;
}

std::string renderMessagePage(std::string_view title, std::string_view message) {
  std::string out = pageStart(title);
  out += "<h1>";
  out += escapeMarkup(title);
  out += "</h1>\n<p>";
  out += escapeMarkup(message);
  out += "</p>\n<p><a href=\"/\">search</a></p>\n";
  out += kPageEnd;
  return out;
}

}  // namespace toolchain
