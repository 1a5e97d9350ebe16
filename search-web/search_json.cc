#include "search-web/search_json.h"

#include "retrieval/trec_run_line.h"
#include "search-web/json_text.h"
#include "search-web/search_page.h"

namespace toolchain {

std::string renderSearchJson(std::string_view query, const SearchResponse& response,
                             int32_t offset) {
  std::string out = "{\"query\":";
  appendJsonString(out, query);
  out += ",\"total\":" + std::to_string(response.total) + ",\"offset\":" + std::to_string(offset) +
         ",\"hits\":[";
  bool first = true;
  for (const SearchHit& hit : response.hits) {
    out += first ? "{" : ",{";
    first = false;
    out += "\"rank\":" + std::to_string(hit.rank) + ",\"score\":" + formatHitScore(hit) +
           ",\"docno\":";
    appendJsonString(out, runName(hit.path));
    out += ",\"path\":";
    appendJsonString(out, hit.path);
    out += ",\"title\":";
    appendJsonString(out, hit.title);
    out += ",\"snippet\":";
    appendJsonString(out, hit.snippet.text);
    out += "}";
  }
  out += "]}\n";
  return out;
}

std::string renderJsonError(std::string_view message) {
  std::string out = "{\"error\":";
  appendJsonString(out, message);
  out += "}\n";
  return out;
}

}  // namespace toolchain
