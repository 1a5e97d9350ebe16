/*
 * Turns an answer into the bytes of an HTTP/1.1 response, looking up the reason phrase by status
 * code.
 */
#include "search-web/http_answer.h"

namespace toolchain {

const char* httpReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    // A status without its own case still yields a string, never null, so formatHttpAnswer can
    // append it unchecked.
    default:
      return "Unknown";
  }
}

std::string formatHttpAnswer(const HttpAnswer& answer, bool headRequest) {
  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + httpReason(answer.status) +
                    "\r\nContent-Type: " + answer.contentType +
                    "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n";
  for (const auto& [name, value] : answer.headers)
    out.append(name).append(": ").append(value).append("\r\n");
  // Must stay the last header: its second CRLF is the empty line that ends the head, and a header
  // added after it would be read as body.
  out += answer.close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  if (!headRequest) out += answer.body;
  return out;
}

}  // namespace toolchain
