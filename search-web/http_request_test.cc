// Tests of parseHttpRequestHead on what decides where a request ends: the
// line ends and the body's length (Content-Length, Transfer-Encoding).
#include "search-web/http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace toolchain {

namespace {

using Outcome = HttpHeadParse::Outcome;

struct HeadCase {
  const char* label;
  std::string bytes;
  Outcome outcome;
  int status = 0;        // kError: the status to answer
  bool hasBody = false;  // kComplete: a body is announced
  size_t length = 0;     // kComplete: the head's bytes (0: all of them)
};

// A request for / on localhost with the header lines `headers`, each ended
// by CRLF, and the empty line.
std::string withHeaders(const std::string& headers) {
  return "GET / HTTP/1.1\r\nHost: localhost\r\n" + headers + "\r\n";
}

TEST(HttpRequestTest, TheBodysLengthMustBeBeyondDoubt) {
  const HeadCase cases[] = {
      {"no length", withHeaders(""), Outcome::kComplete},
      {"length 0", withHeaders("Content-Length: 0\r\n"), Outcome::kComplete},
      {"length 5", withHeaders("Content-Length: 5\r\n"), Outcome::kComplete, 0, true},
      {"blanks around", withHeaders("Content-Length:  \t7 \r\n"), Outcome::kComplete, 0, true},
      {"18 digits", withHeaders("Content-Length: 999999999999999999\r\n"), Outcome::kComplete, 0,
       true},
      {"equal twice", withHeaders("Content-Length: 5\r\nContent-Length: 5\r\n"), Outcome::kComplete,
       0, true},
      {"equal list", withHeaders("Content-Length: 5, 5\r\n"), Outcome::kComplete, 0, true},
      {"differing twice", withHeaders("Content-Length: 5\r\nContent-Length: 6\r\n"),
       Outcome::kError, 400},
      {"zero then more", withHeaders("Content-Length: 0\r\nContent-Length: 12\r\n"),
       Outcome::kError, 400},
      {"differing list", withHeaders("Content-Length: 5, 6\r\n"), Outcome::kError, 400},
      {"list with a gap", withHeaders("Content-Length: 5,\r\n"), Outcome::kError, 400},
      {"19 digits", withHeaders("Content-Length: 1000000000000000000\r\n"), Outcome::kError, 400},
      {"23 digits", withHeaders("Content-Length: 12345678901234567890123\r\n"), Outcome::kError,
       400},
      {"23 zeros", withHeaders("Content-Length: 00000000000000000000000\r\n"), Outcome::kError,
       400},
      {"empty", withHeaders("Content-Length:\r\n"), Outcome::kError, 400},
      {"negative", withHeaders("Content-Length: -5\r\n"), Outcome::kError, 400},
      {"plus sign", withHeaders("Content-Length: +5\r\n"), Outcome::kError, 400},
      {"letters", withHeaders("Content-Length: five\r\n"), Outcome::kError, 400},
      {"hex", withHeaders("Content-Length: 0x5\r\n"), Outcome::kError, 400},
      {"inner blank", withHeaders("Content-Length: 1 2\r\n"), Outcome::kError, 400},
      {"chunked", withHeaders("Transfer-Encoding: chunked\r\n"), Outcome::kComplete, 0, true},
      {"gzip, chunked", withHeaders("Transfer-Encoding: gzip, CHUNKED\r\n"), Outcome::kComplete, 0,
       true},
      {"chunked then gzip",
       withHeaders("Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n"), Outcome::kError,
       400},
      {"gzip alone", withHeaders("Transfer-Encoding: gzip\r\n"), Outcome::kError, 400},
      {"empty coding", withHeaders("Transfer-Encoding:\r\n"), Outcome::kError, 400},
      {"chunked and length", withHeaders("Transfer-Encoding: chunked\r\nContent-Length: 5\r\n"),
       Outcome::kError, 400},
      {"length and chunked", withHeaders("Content-Length: 0\r\nTransfer-Encoding: chunked\r\n"),
       Outcome::kError, 400},
      // Line ends: CRLF only.
      {"leading CRLFs", "\r\n\r\n" + withHeaders(""), Outcome::kComplete},
      {"bare LF ends", "GET / HTTP/1.1\nHost: localhost\n\n", Outcome::kError, 400},
      {"one bare LF", "GET / HTTP/1.1\r\nHost: localhost\n\r\n", Outcome::kError, 400},
      {"bare LF, not yet whole", "GET / HTTP/1.1\nHost: loc", Outcome::kError, 400},
      {"leading bare LF", "\n" + withHeaders(""), Outcome::kError, 400},
      {"bare CR", "GET / HTTP/1.1\r\nHost: localhost\rX-A: b\r\n\r\n", Outcome::kError, 400},
      {"LF hidden in a header", withHeaders("X-A: b\nContent-Length: 5\r\n"), Outcome::kError, 400},
      {"CR LF split", "GET / HTTP/1.1\r", Outcome::kIncomplete},
      // What follows the head is not the head's to judge.
      {"body after the head", withHeaders("Content-Length: 4\r\n") + "a\nb\n", Outcome::kComplete,
       0, true, withHeaders("Content-Length: 4\r\n").size()},
  };
  for (const HeadCase& c : cases) {
    const HttpHeadParse parse = parseHttpRequestHead(c.bytes);
    EXPECT_EQ(parse.outcome, c.outcome) << c.label;
    if (c.outcome == Outcome::kError) {
      EXPECT_EQ(parse.status, c.status) << c.label;
    }
    if (c.outcome == Outcome::kComplete) {
      EXPECT_EQ(parse.request.hasBody, c.hasBody) << c.label;
      EXPECT_EQ(parse.length, c.length == 0 ? c.bytes.size() : c.length) << c.label;
    }
  }
}

}  // namespace

}  // namespace toolchain
