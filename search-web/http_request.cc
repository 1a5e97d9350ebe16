#include "search-web/http_request.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "search-engine/text_bytes.h"

namespace toolchain {

namespace {

bool isTokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter);
}

// Visible ASCII and bytes above it: what a target may hold.
bool isTargetByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte != 0x7F;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Calls `element` with every element of the comma-separated list `value`,
// without surrounding blanks (empty ones included).
template <typename Element>
void forEachListElement(std::string_view value, Element element) {
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    element(trimBlanks(value.substr(start, comma - start)));
    start = comma + 1;
  }
}

// Reads the Content-Length value `value` into `length`: a number of 1 to 18
// digits, or a list of such numbers that are all the same, as some clients
// send; when an earlier Content-Length has set `length`, the same number
// again. False for anything else (a longer number would overflow a reader
// somewhere, and is no length this server could take anyway).
bool readContentLength(std::string_view value, std::optional<uint64_t>& length) {
  bool sound = true;
  forEachListElement(value, [&](std::string_view element) {
    if (element.empty() || element.size() > 18 ||
        !std::all_of(element.begin(), element.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      sound = false;
      return;
    }
    uint64_t number = 0;
    for (char c : element) number = number * 10 + static_cast<uint64_t>(c - '0');
    if (length.has_value() && *length != number) sound = false;
    length = number;
  });
  return sound;
}

// True when the comma-separated list `value` holds `token` (any case).
bool listHolds(std::string_view value, std::string_view token) {
  bool holds = false;
  forEachListElement(
      value, [&](std::string_view element) { holds = holds || asciiLowerCase(element) == token; });
  return holds;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

HttpHeadParse failed(int status) {
  HttpHeadParse parse;
  parse.outcome = HttpHeadParse::Outcome::kError;
  parse.status = status;
  return parse;
}

// Reads the request line "METHOD SP target SP HTTP/1.x"; 0 when it is
// sound, else the status to answer.
int readRequestLine(std::string_view line, HttpRequest& request) {
  const size_t firstBlank = line.find(' ');
  const size_t lastBlank = line.rfind(' ');
  if (firstBlank == std::string_view::npos || firstBlank == lastBlank) return 400;
  const std::string_view method = line.substr(0, firstBlank);
  const std::string_view target = line.substr(firstBlank + 1, lastBlank - firstBlank - 1);
  const std::string_view version = line.substr(lastBlank + 1);
  if (!isToken(method) || target.empty() || target.front() != '/' ||
      !std::all_of(target.begin(), target.end(), isTargetByte)) {
    return 400;
  }
  if (target.size() > HttpRequest::kMaxTargetBytes) return 414;
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
      version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') {
    return 400;
  }
  if (version[5] != '1') return 505;
  request.method = std::string(method);
  request.minorVersion = version[7] - '0';
  const size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
  return 0;
}

}  // namespace

std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return "";
}

std::string decodeQueryComponent(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string encodeQueryComponent(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

namespace {

// Calls `found` with the decoded value of the first parameter `name` of
// `query`; false when there is none.
template <typename Found>
bool findParameter(std::string_view query, std::string_view name, Found found) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    const std::string_view pair = query.substr(start, amp - start);
    const size_t equals = pair.find('=');
    if (decodeQueryComponent(pair.substr(0, equals)) == name) {
      found(equals == std::string_view::npos ? std::string()
                                             : decodeQueryComponent(pair.substr(equals + 1)));
      return true;
    }
    start = amp + 1;
  }
  return false;
}

}  // namespace

std::string HttpRequest::parameter(std::string_view name) const {
  std::string value;
  findParameter(query, name, [&](std::string decoded) { value = std::move(decoded); });
  return value;
}

bool HttpRequest::hasParameter(std::string_view name) const {
  return findParameter(query, name, [](const std::string&) {});
}

HttpHeadParse parseHttpRequestHead(std::string_view bytes) {
  // Empty lines before a request are skipped, as clients may send a stray
  // CRLF after a previous one.
  size_t skipped = 0;
  while (skipped + 1 < bytes.size() && bytes[skipped] == '\r' && bytes[skipped + 1] == '\n') {
    skipped += 2;
  }
  if (skipped > 64) return failed(400);
  const std::string_view rest = bytes.substr(skipped);
  // Every line of the head ends with CRLF, and the head ends at the first
  // empty line. A bare LF or CR is refused as soon as it comes: where one
  // program splits lines at a bare LF and another does not, the two read
  // different requests from the same bytes.
  size_t end = std::string_view::npos;
  constexpr size_t endLength = 2;
  for (size_t at = 0; at < rest.size(); ++at) {
    if (rest[at] == '\n') {
      if (at == 0 || rest[at - 1] != '\r') return failed(400);
      if (at >= 3 && rest[at - 2] == '\n' && rest[at - 3] == '\r') {
        end = at - 1;
        break;
      }
    } else if (rest[at] == '\r' && at + 1 < rest.size() && rest[at + 1] != '\n') {
      return failed(400);
    }
  }
  if (end == std::string_view::npos) {
    const size_t firstLineEnd = rest.find('\n');
    if (firstLineEnd == std::string_view::npos && rest.size() > HttpRequest::kMaxTargetBytes + 64) {
      return failed(414);
    }
    if (rest.size() > HttpRequest::kMaxHeadBytes) return failed(431);
    return HttpHeadParse{};
  }
  if (end > HttpRequest::kMaxHeadBytes) return failed(431);

  HttpHeadParse parse;
  HttpRequest& request = parse.request;
  const std::string_view head = rest.substr(0, end);
  bool first = true;
  bool hostSeen = false;
  size_t start = 0;
  while (start < head.size()) {
    const size_t newline = head.find('\n', start);
    std::string_view line = head.substr(start, newline - start);
    start = newline + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos || line.find('\0') != std::string_view::npos) {
      return failed(400);
    }
    if (first) {
      first = false;
      if (const int status = readRequestLine(line, request); status != 0) return failed(status);
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return failed(400);
    std::string name = asciiLowerCase(line.substr(0, colon));
    const std::string_view value = trimBlanks(line.substr(colon + 1));
    if (name == "host") {
      if (hostSeen) return failed(400);
      hostSeen = true;
    }
    request.headers.emplace_back(std::move(name), std::string(value));
  }
  if (request.minorVersion >= 1 && !hostSeen) return failed(400);
  const std::string connection = request.header("connection");
  request.keepAlive = request.minorVersion >= 1 ? !listHolds(connection, "close")
                                                : listHolds(connection, "keep-alive");
  // Where the body ends must be beyond doubt: a program in front of this
  // one that read it another way would take the bytes after it for another
  // request.
  std::optional<uint64_t> length;
  bool transferCoded = false;
  std::string lastCoding;
  for (const auto& [name, value] : request.headers) {
    if (name == "content-length") {
      if (!readContentLength(value, length)) return failed(400);
    } else if (name == "transfer-encoding") {
      transferCoded = true;
      forEachListElement(value, [&](std::string_view coding) { lastCoding = coding; });
    }
  }
  // A transfer coding decides the length only with "chunked" last, and
  // never beside a Content-Length.
  if (transferCoded && (length.has_value() || asciiLowerCase(lastCoding) != "chunked")) {
    return failed(400);
  }
  request.hasBody = transferCoded || length.value_or(0) > 0;
  parse.outcome = HttpHeadParse::Outcome::kComplete;
  parse.length = skipped + end + endLength;
  return parse;
}

}  // namespace toolchain
