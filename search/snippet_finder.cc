#include "search/snippet_finder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/file.h"
#include "base/line_reader.h"

namespace {

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '/';
}

// Bytes that may stand inside a word without ending it.
bool isJoiner(char c) { return c == '.' || c == ',' || c == '\'' || c == '-'; }

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `line` with tabs and other control bytes as blanks.
std::string printable(std::string_view line) {
  std::string text(line);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

// Moves `at` back to the start of the UTF-8 sequence it points into.
size_t characterStart(const std::string& text, size_t at) {
  while (at > 0 && at < text.size() && isContinuationByte(text[at])) --at;
  return at;
}

// The end of the piece of `text` that starts at `from` and holds at most
// `characters` characters.
size_t advanceCharacters(const std::string& text, size_t from, size_t characters) {
  size_t at = from;
  size_t counted = 0;
  while (at < text.size()) {
    if (!isContinuationByte(text[at])) {
      if (counted == characters) break;
      ++counted;
    }
    ++at;
  }
  return at;
}

size_t countCharacters(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

// The window of `text` around [termBegin, termEnd), at most
// kSnippetCharacters characters, with the term inside when it fits; leading
// and trailing blanks dropped.
Snippet cut(const std::string& text, size_t termBegin, size_t termEnd) {
  size_t begin = 0;
  size_t end = text.size();
  if (countCharacters(text) > kSnippetCharacters) {
    // Start a little before the term so that its context shows.
    constexpr size_t kLeadCharacters = 30;
    size_t lead = 0;
    begin = termBegin;
    while (begin > 0 && lead < kLeadCharacters) {
      --begin;
      if (!isContinuationByte(text[begin])) ++lead;
    }
    begin = characterStart(text, begin);
    // Start and end on word boundaries when one is near (text without
    // blanks, as in many scripts, keeps its cut).
    constexpr size_t kSnapBytes = 16;
    if (begin > 0 && text[begin - 1] != ' ') {
      const size_t blank = text.find(' ', begin);
      if (blank != std::string::npos && blank < termBegin && blank - begin <= kSnapBytes) {
        begin = blank + 1;
      }
    }
    end = advanceCharacters(text, begin, kSnippetCharacters);
    if (end < text.size() && text[end] != ' ') {
      const size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank >= termEnd && end - blank <= kSnapBytes) end = blank;
    }
    // A long term is cut at the window's end.
    termEnd = std::min(termEnd, end);
    termBegin = std::min(termBegin, termEnd);
  }
  Snippet snippet;
  snippet.before = text.substr(begin, termBegin - begin);
  snippet.term = text.substr(termBegin, termEnd - termBegin);
  snippet.after = text.substr(termEnd, end - termEnd);
  const size_t lead = snippet.before.find_first_not_of(' ');
  snippet.before.erase(0, lead == std::string::npos ? snippet.before.size() : lead);
  const size_t trail = snippet.after.find_last_not_of(' ');
  snippet.after.erase(trail == std::string::npos ? 0 : trail + 1);
  if (snippet.term.empty()) {
    // No term: the whole window is one text.
    std::string text = snippet.before + snippet.after;
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    snippet.before = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    snippet.after.clear();
  }
  return snippet;
}

}  // namespace

std::string Snippet::marked() const {
  return term.empty() ? before + after : before + "[" + term + "]" + after;
}

SnippetFinder::SnippetFinder(const std::vector<std::string>& terms)
    : terms_(terms.begin(), terms.end()) {}

bool SnippetFinder::matches(std::string_view word) {
  std::string key;
  for (char c : word) {
    if (c == '.' || c == ',' || c == '\'') continue;
    key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (key.empty()) return false;
  if (terms_.count(key) > 0) return true;
  if (key.find('-') != std::string::npos) {
    size_t start = 0;
    while (start <= key.size()) {
      size_t hyphen = key.find('-', start);
      if (hyphen == std::string::npos) hyphen = key.size();
      if (hyphen > start && matches(std::string_view(key).substr(start, hyphen - start))) {
        return true;
      }
      start = hyphen + 1;
    }
    return false;
  }
  stems_.stem(key);
  return terms_.count(key) > 0;
}

bool SnippetFinder::findInLine(std::string_view line, Snippet& snippet) {
  const std::string text = printable(line);
  size_t at = 0;
  while (at < text.size()) {
    if (!isWordByte(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() &&
           (isWordByte(text[end]) ||
            (isJoiner(text[end]) && end + 1 < text.size() && isWordByte(text[end + 1])))) {
      ++end;
    }
    if (matches(std::string_view(text).substr(at, end - at))) {
      snippet = cut(text, at, end);
      return true;
    }
    at = end;
  }
  return false;
}

Snippet SnippetFinder::find(const std::string& path) {
  File file = File::openForReading(path);
  if (!file.isOpen()) return Snippet{};
  std::string block(kReadBlockBytes, '\0');
  std::string segment;  // the line being gathered, at most kMaxSegmentBytes
  std::string firstLine;
  bool haveFirstLine = false;
  Snippet snippet;
  // Looks at `segment` (a line, or a piece of a long one); true when it
  // holds a match.
  auto look = [&](std::string_view text) {
    if (findInLine(text, snippet)) return true;
    if (!haveFirstLine && text.find_first_not_of(" \t\r\f\v") != std::string_view::npos) {
      firstLine = printable(text);
      haveFirstLine = true;
    }
    return false;
  };
  uint64_t scanned = 0;
  while (scanned < kScanBudgetBytes) {
    const size_t got = std::fread(block.data(), 1, block.size(), file.get());
    if (got == 0) break;
    scanned += got;
    size_t at = 0;
    while (at < got) {
      const size_t newline = std::string_view(block.data() + at, got - at).find('\n');
      const size_t end = newline == std::string_view::npos ? got : at + newline;
      const size_t room = kMaxSegmentBytes - segment.size();
      if (end - at > room) {
        // A long line is looked at in pieces; a piece ends after its last
        // blank when there is one near its end, so that words stay whole.
        segment.append(block, at, room);
        at += room;
        size_t keep = segment.size();
        const size_t blank = segment.find_last_of(" \t", keep - 1);
        if (blank != std::string::npos && keep - blank < kMaxSegmentBytes / 4) keep = blank + 1;
        if (look(std::string_view(segment).substr(0, keep))) return snippet;
        segment.erase(0, keep);
        continue;
      }
      segment.append(block, at, end - at);
      at = end;
      if (newline == std::string_view::npos) break;
      ++at;
      if (look(dropCarriageReturn(segment))) return snippet;
      segment.clear();
    }
  }
  // The end of the document (or of the budget, when a piece is left).
  if (!segment.empty() && scanned < kScanBudgetBytes && look(dropCarriageReturn(segment))) {
    return snippet;
  }
  if (!haveFirstLine) return Snippet{};
  return cut(firstLine, 0, 0);
}
