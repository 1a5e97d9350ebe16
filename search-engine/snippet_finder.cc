#include "search-engine/snippet_finder.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/line_reader.h"
#include "search-engine/text_bytes.h"

namespace toolchain {

namespace {

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '/';
}

// Bytes that may stand inside a word without ending it.
bool isJoiner(char c) { return c == '.' || c == ',' || c == '\'' || c == '-'; }

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `line` with tabs and other control bytes as blanks, a bidi control as
// one blank.
std::string printable(std::string_view line) {
  std::string text;
  text.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      text += ' ';
    } else if (const size_t bidi = bidiControlLength(line.substr(i)); bidi > 0) {
      text += ' ';
      i += bidi - 1;
    } else {
      text += c;
    }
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

// The window of `text` around [spanBegin, spanEnd) (the marks it should
// show), at most kSnippetCharacters characters, with the span inside when
// it fits, and `marks` that fall inside it; leading and trailing blanks
// dropped.
Snippet cut(const std::string& text, size_t spanBegin, size_t spanEnd,
            const std::vector<Snippet::Mark>& marks) {
  size_t begin = 0;
  size_t end = text.size();
  if (countCharacters(text) > kSnippetCharacters) {
    // Start a little before the span so that its context shows.
    constexpr size_t kLeadCharacters = 30;
    const size_t span =
        countCharacters(std::string_view(text).substr(spanBegin, spanEnd - spanBegin));
    const size_t leadWanted =
        span >= kSnippetCharacters ? 0 : std::min(kLeadCharacters, kSnippetCharacters - span);
    size_t lead = 0;
    begin = spanBegin;
    while (begin > 0 && lead < leadWanted) {
      --begin;
      if (!isContinuationByte(text[begin])) ++lead;
    }
    begin = characterStart(text, begin);
    // Start and end on word boundaries when one is near (text without
    // blanks, as in many scripts, keeps its cut).
    constexpr size_t kSnapBytes = 16;
    if (begin > 0 && text[begin - 1] != ' ') {
      const size_t blank = text.find(' ', begin);
      if (blank != std::string::npos && blank < spanBegin && blank - begin <= kSnapBytes) {
        begin = blank + 1;
      }
    }
    end = advanceCharacters(text, begin, kSnippetCharacters);
    if (end < text.size() && text[end] != ' ') {
      const size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank >= spanEnd && end - blank <= kSnapBytes) end = blank;
    }
  }
  // Leading and trailing blanks go.
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  Snippet snippet;
  snippet.text = text.substr(begin, end - begin);
  for (const Snippet::Mark& mark : marks) {
    // A long term is cut at the window's end.
    const size_t from = std::max(mark.begin, begin);
    const size_t to = std::min(mark.end, end);
    if (from < to) snippet.marks.push_back(Snippet::Mark{from - begin, to - begin});
  }
  return snippet;
}

}  // namespace

std::string Snippet::marked() const {
  std::string out;
  size_t at = 0;
  for (const Mark& mark : marks) {
    out.append(text, at, mark.begin - at);
    out += '[';
    out.append(text, mark.begin, mark.end - mark.begin);
    out += ']';
    at = mark.end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

SnippetFinder::SnippetFinder(const std::vector<std::string>& terms)
    : terms_(terms.begin(), terms.end()) {
  for (const std::string& term : terms_) {
    if (term.size() >= 2) prefixes_.insert(std::string_view(term).substr(0, 2));
  }
}

const std::string* SnippetFinder::match(std::string_view word) {
  std::string key;
  for (char c : word) {
    if (c == '.' || c == ',' || c == '\'') continue;
    key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (key.empty()) return nullptr;
  if (auto found = terms_.find(key); found != terms_.end()) return &*found;
  if (key.find('-') != std::string::npos) {
    size_t start = 0;
    while (start <= key.size()) {
      size_t hyphen = key.find('-', start);
      if (hyphen == std::string::npos) hyphen = key.size();
      if (hyphen > start) {
        if (const std::string* part = match(std::string_view(key).substr(start, hyphen - start))) {
          return part;
        }
      }
      start = hyphen + 1;
    }
    return nullptr;
  }
  // Stemming keeps a word's first two letters, and a word shorter than
  // three letters is not stemmed: most words need no stemming to be ruled out.
  if (key.size() < 3 || !prefixes_.contains(std::string_view(key).substr(0, 2))) return nullptr;
  stems_.stem(key);
  auto found = terms_.find(key);
  return found == terms_.end() ? nullptr : &*found;
}

std::vector<SnippetFinder::Match> SnippetFinder::matchesIn(std::string_view text, bool everyWord) {
  std::vector<Match> found;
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
    const std::string* term = match(text.substr(at, end - at));
    if (term != nullptr || everyWord) found.push_back(Match{Snippet::Mark{at, end}, term});
    at = end;
  }
  return found;
}

size_t SnippetFinder::findInLine(std::string_view line, Snippet& snippet) {
  const std::string text = printable(line);
  const std::vector<Match> found = matchesIn(text);
  if (found.empty()) return 0;
  // The window of matches i..j that spans at most the snippet's width and
  // holds the most distinct terms; the first such one.
  size_t bestFirst = 0;
  size_t bestLast = 0;
  size_t bestCount = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    std::vector<const std::string*> seen;
    for (size_t j = i; j < found.size(); ++j) {
      const size_t span = countCharacters(std::string_view(text).substr(
          found[i].mark.begin, found[j].mark.end - found[i].mark.begin));
      if (j > i && span > kSnippetCharacters) break;
      if (std::find(seen.begin(), seen.end(), found[j].term) == seen.end())
        seen.push_back(found[j].term);
      if (seen.size() > bestCount) {
        bestCount = seen.size();
        bestFirst = i;
        bestLast = j;
      }
    }
  }
  std::vector<Snippet::Mark> marks;
  marks.reserve(found.size());
  for (const Match& m : found) marks.push_back(m.mark);
  snippet = cut(text, found[bestFirst].mark.begin, found[bestLast].mark.end, marks);
  return bestCount;
}

Snippet SnippetFinder::find(DocumentText& text) {
  if (!text.isOpen()) return Snippet{};
  return scan([&](char* into, size_t size) { return text.read(into, size); });
}

Snippet SnippetFinder::find(const std::string& path) {
  DocumentText text(DocumentText::fileSource(path));
  return find(text);
}

Snippet SnippetFinder::findInText(std::string_view text) {
  size_t at = 0;
  return scan([&](char* into, size_t size) {
    const size_t got = std::min(size, text.size() - at);
    text.copy(into, got, at);
    at += got;
    return got;
  });
}

Snippet SnippetFinder::scan(const std::function<size_t(char*, size_t)>& read) {
  // Only what each read fills is looked at, so the buffer starts unset
  // (most documents are far shorter than it).
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kReadBlockBytes);
  const std::string_view block(buffer.get(), kReadBlockBytes);
  std::string segment;  // the line being gathered, at most kMaxSegmentBytes
  std::string firstLine;
  bool haveFirstLine = false;
  Snippet snippet;
  // Looks at `segment` (a line, or a piece of a long one); true when it
  // holds a match.
  // The best window so far holds `bestCount` distinct terms; one that holds
  // them all ends the reading.
  size_t bestCount = 0;
  auto look = [&](std::string_view text) {
    Snippet candidate;
    const size_t count = findInLine(text, candidate);
    if (count > bestCount) {
      bestCount = count;
      snippet = std::move(candidate);
    }
    if (!haveFirstLine && text.find_first_not_of(" \t\r\f\v") != std::string_view::npos) {
      firstLine = printable(text);
      haveFirstLine = true;
    }
    return bestCount == terms_.size();
  };
  uint64_t scanned = 0;
  // Where the reading ends: the budget, or kLookAheadBytes after the block
  // of the first match (a better window is looked for that far).
  uint64_t limit = kScanBudgetBytes;
  while (scanned < limit) {
    if (bestCount > 0) limit = std::min(limit, scanned + kLookAheadBytes);
    const size_t got = read(buffer.get(), kReadBlockBytes);
    if (got == 0) break;
    scanned += got;
    size_t at = 0;
    while (at < got) {
      const size_t newline = block.substr(at, got - at).find('\n');
      const size_t end = newline == std::string_view::npos ? got : at + newline;
      const size_t room = kMaxSegmentBytes - segment.size();
      if (end - at > room) {
        // A long line is looked at in pieces; a piece ends after its last
        // blank when there is one near its end, so that words stay whole.
        segment.append(block.substr(at, room));
        at += room;
        size_t keep = segment.size();
        const size_t blank = segment.find_last_of(" \t", keep - 1);
        if (blank != std::string::npos && keep - blank < kMaxSegmentBytes / 4) keep = blank + 1;
        if (look(std::string_view(segment).substr(0, keep))) return snippet;
        segment.erase(0, keep);
        continue;
      }
      segment.append(block.substr(at, end - at));
      at = end;
      if (newline == std::string_view::npos) break;
      ++at;
      if (look(dropCarriageReturn(segment))) return snippet;
      segment.clear();
    }
  }
  // The end of the document (or of the budget, when a piece is left).
  if (!segment.empty() && scanned < limit && look(dropCarriageReturn(segment))) {
    return snippet;
  }
  if (bestCount > 0) return snippet;
  if (!haveFirstLine) return Snippet{};
  return cut(firstLine, 0, 0, {});
}

}  // namespace toolchain
