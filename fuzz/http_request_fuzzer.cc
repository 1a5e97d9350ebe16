// Fuzzes the search server's reading of a request head and of its query
// parameters with any bytes, as a client may send them: no crash, no read
// out of bounds, and the head's properties hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "search-engine/search_query.h"
#include "search-web/http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HttpHeadParse parse = parseHttpRequestHead(bytes);
  switch (parse.outcome) {
    case HttpHeadParse::Outcome::kComplete: {
      fuzzCheck(parse.length > 0 && parse.length <= bytes.size(), "a head lies in the bytes");
      fuzzCheck(parse.length <= HttpRequest::kMaxHeadBytes + 64 + 2, "a head is bounded");
      const HttpRequest& request = parse.request;
      fuzzCheck(!request.path.empty() && request.path[0] == '/', "a path starts with '/'");
      // Reading the same head again gives the same request.
      const HttpHeadParse again = parseHttpRequestHead(bytes.substr(0, parse.length));
      fuzzCheck(again.outcome == HttpHeadParse::Outcome::kComplete && again.length == parse.length,
                "a head reads the same alone");
      const std::string q = request.parameter("q");
      fuzzCheck(q.size() <= request.query.size(), "decoding never grows a parameter");
      fuzzCheck(decodeQueryComponent(encodeQueryComponent(q)) == q, "encoding round-trips");
      parseSearchQuery(q);
      break;
    }
    case HttpHeadParse::Outcome::kError:
      fuzzCheck(parse.status >= 400 && parse.status < 600, "an error has an error status");
      break;
    case HttpHeadParse::Outcome::kIncomplete:
      fuzzCheck(bytes.size() <= HttpRequest::kMaxHeadBytes + 64, "an incomplete head is bounded");
      break;
  }
  return 0;
}
