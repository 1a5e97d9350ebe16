/*
 * Reads the start of a document into memory and derives a one-line title from it. An HTML title
 * element is tried first, its entities decoded and its blanks tidied; if that leaves nothing, the
 * lines are tidied in turn until one is not empty. Nothing is kept between calls.
 */
#include "search/title_finder.h"

#include <cstdio>

#include "base/file.h"
#include "search/text_bytes.h"

namespace toolchain {

namespace {

// `text` with runs of blanks and control bytes as one blank, trimmed, cut to
// kTitleCharacters characters.
std::string tidy(std::string_view text) {
  std::string out;
  bool blank = true;  // drops leading blanks
  size_t characters = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      if (!blank) out += ' ';
      blank = true;
      continue;
    }
    const bool starts = (byte & 0xC0) != 0x80;
    // Tested only where a character starts, so the last one kept still gets its continuation
    // bytes; the ellipsis comes on top of the limit.
    if (starts && characters == kTitleCharacters) {
      // Cut: an ellipsis says so.
      while (!out.empty() && out.back() == ' ') out.pop_back();
      return out + "\u2026";
    }
    if (starts) ++characters;
    out += c;
    blank = false;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string decodeEntities(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool decoded = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i, entity.size()) == entity) {
          out += c;
          // The loop's own increment takes the last byte. Output is not scanned again, so
          // "&amp;lt;" becomes "&lt;", not "<".
          i += entity.size() - 1;
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += text[i];
  }
  return out;
}

}  // namespace

std::string titleOf(std::string_view start) {
  const std::string lower = asciiLowerCase(start);
  const size_t open = lower.find("<title");
  if (open != std::string::npos && open + 6 < lower.size() &&
      (lower[open + 6] == '>' || lower[open + 6] == ' ')) {
    // If no '>' follows, textStart is npos and the next search fails too.
    const size_t textStart = lower.find('>', open);
    const size_t close = lower.find("</title", textStart);
    if (textStart != std::string::npos && close != std::string::npos) {
      // Decoding comes first so that "&amp;" counts as one character towards the limit, not five.
      std::string title = tidy(decodeEntities(start.substr(textStart + 1, close - textStart - 1)));
      if (!title.empty()) return title;
    }
  }
  size_t at = 0;
  while (at < start.size()) {
    size_t end = start.find('\n', at);
    if (end == std::string_view::npos) end = start.size();
    std::string line = tidy(start.substr(at, end - at));
    if (!line.empty()) return line;
    at = end + 1;
  }
  return "";
}

std::string findTitle(const std::string& path) {
  File file = File::openForReading(path);
  if (!file.isOpen()) return "";
  std::string start(kTitleReadBytes, '\0');
  // Shrinks to the bytes read, so a short file leaves no zero padding.
  start.resize(std::fread(start.data(), 1, start.size(), file.get()));
  return titleOf(start);
}

}  // namespace toolchain
