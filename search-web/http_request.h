// HttpRequest is the head of one HTTP/1.x request as the search server
// reads it, and parseHttpRequestHead reads it from the bytes a connection
// has sent. The reading is strict and bounded: a request line of at most
// kMaxTargetBytes of target, a head of at most kMaxHeadBytes, every line
// ended by CRLF (a bare LF or CR is refused), header names of token
// characters, no folded lines, one Host (required by HTTP/1.1). The body's
// length must be beyond doubt: every Content-Length the same number of at
// most 18 digits, and a Transfer-Encoding only alone and with "chunked"
// last. Bodies are not read: a request that announces one is answered and
// its connection closed.
#ifndef SEARCH_HTTP_REQUEST_H_
#define SEARCH_HTTP_REQUEST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolchain {

struct HttpRequest {
  static constexpr size_t kMaxTargetBytes = 8192;
  static constexpr size_t kMaxHeadBytes = 16384;

  std::string method;    // as sent: "GET", "HEAD", "POST", ...
  std::string path;      // the target before '?', not decoded
  std::string query;     // the target after '?', not decoded
  int minorVersion = 1;  // HTTP/1.0 or HTTP/1.1
  // Names lower-cased, values without surrounding blanks, in order.
  std::vector<std::pair<std::string, std::string>> headers;
  bool keepAlive = true;  // the client keeps the connection open after the answer
  bool hasBody = false;   // a Content-Length above 0 or a Transfer-Encoding

  // The value of the first header named `name` (lower case), or "".
  std::string header(std::string_view name) const;
  // The first query parameter named `name`, decoded ('+' and %XX); ""
  // when absent.
  std::string parameter(std::string_view name) const;
  bool hasParameter(std::string_view name) const;
};

// What parseHttpRequestHead found at the front of the bytes.
struct HttpHeadParse {
  enum class Outcome { kIncomplete, kComplete, kError };
  Outcome outcome = Outcome::kIncomplete;
  size_t length = 0;  // kComplete: bytes of the head, its blank line included
  int status = 0;     // kError: 400, 414, 431, 501 or 505
  HttpRequest request;
};

// Reads the head at the front of `bytes`. kIncomplete while the head may
// still come whole within the limits; kError with the status to answer
// when it cannot be read or breaks them.
HttpHeadParse parseHttpRequestHead(std::string_view bytes);

// `text` with '+' as a blank and %XX as the byte XX (a '%' not followed by
// two hex digits stays as it is).
std::string decodeQueryComponent(std::string_view text);

// `text` for a query string: letters, digits and "-._~" as they are, a
// blank as '+', every other byte as %XX.
std::string encodeQueryComponent(std::string_view text);

}  // namespace toolchain

#endif  // SEARCH_HTTP_REQUEST_H_
