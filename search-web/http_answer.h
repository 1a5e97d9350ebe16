// HttpAnswer is one answer of the search server, and formatHttpAnswer the
// bytes that carry it: status line, headers and body in one buffer, so that
// it leaves in one write.
#ifndef SEARCH_HTTP_ANSWER_H_
#define SEARCH_HTTP_ANSWER_H_

#include <string>
#include <utility>
#include <vector>

namespace toolchain {

struct HttpAnswer {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  // Further headers, in order (Content-Type, Content-Length and
  // Connection are written by formatHttpAnswer).
  std::vector<std::pair<std::string, std::string>> headers;
  bool close = false;  // the connection closes after this answer
};

// The answer as HTTP/1.1 bytes; without the body (but with its length) for
// a HEAD request. "Connection: close" when `answer.close`.
std::string formatHttpAnswer(const HttpAnswer& answer, bool headRequest);

// The reason phrase of `status` ("OK", "Not Found", ...).
const char* httpReason(int status);

}  // namespace toolchain

#endif  // SEARCH_HTTP_ANSWER_H_
