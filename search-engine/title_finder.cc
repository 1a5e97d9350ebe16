#include "search-engine/title_finder.h"

#include "search-engine/markup_stripper.h"
#include "search-engine/text_bytes.h"

namespace toolchain {

namespace {

// `text` with runs of blanks and control bytes as one blank, trimmed, cut to
// kTitleCharacters characters.
std::string tidy(std::string_view text) {
  std::string out;
  bool blank = true;  // drops leading blanks
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const size_t bidi = bidiControlLength(text.substr(i));
    if (byte <= 0x20 || byte == 0x7F || bidi > 0) {
      if (!blank) out += ' ';
      blank = true;
      if (bidi > 0) i += bidi - 1;
      continue;
    }
    const bool starts = (byte & 0xC0) != 0x80;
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

// The content of the first element `name` of `start` (`lower`, its ASCII
// lower-case form, is searched): from the ">" of its opening tag ("<name>"
// or "<name " and attributes) to its closing tag; false when there is none.
bool elementText(std::string_view start, const std::string& lower, std::string_view name,
                 std::string_view& content) {
  const std::string open = "<" + std::string(name);
  for (size_t at = lower.find(open); at != std::string::npos; at = lower.find(open, at + 1)) {
    const size_t after = at + open.size();
    if (after >= lower.size() || (lower[after] != '>' && lower[after] != ' ' &&
                                  lower[after] != '\t' && lower[after] != '\n')) {
      continue;
    }
    const size_t textStart = lower.find('>', after);
    if (textStart == std::string::npos) return false;
    const size_t close = lower.find("</" + std::string(name), textStart);
    if (close == std::string::npos) return false;
    content = start.substr(textStart + 1, close - textStart - 1);
    return true;
  }
  return false;
}

// The first non-blank line of `text`, tidied; empty when none.
std::string firstLine(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line = tidy(text.substr(at, end - at));
    if (!line.empty()) return line;
    at = end + 1;
  }
  return "";
}

}  // namespace

std::string titleOf(std::string_view start) {
  const std::string lower = asciiLowerCase(start);
  std::string_view content;
  if (elementText(start, lower, "title", content)) {
    std::string title = tidy(MarkupStripper::strip(content));
    if (!title.empty()) return title;
  }
  return firstLine(start);
}

std::string titleOfMarkup(std::string_view start) {
  const std::string lower = asciiLowerCase(start);
  std::string_view content;
  if (elementText(start, lower, "title", content)) {
    std::string title = tidy(MarkupStripper::strip(content));
    if (!title.empty()) return title;
  }
  // The first heading of any level.
  size_t first = std::string::npos;
  std::string_view heading;
  for (const char* name : {"h1", "h2", "h3", "h4", "h5", "h6"}) {
    std::string_view found;
    if (elementText(start, lower, name, found) &&
        static_cast<size_t>(found.data() - start.data()) < first) {
      first = static_cast<size_t>(found.data() - start.data());
      heading = found;
    }
  }
  if (first != std::string::npos) {
    std::string title = tidy(MarkupStripper::strip(heading));
    if (!title.empty()) return title;
  }
  return firstLine(MarkupStripper::strip(start));
}

std::string titleOfWords(std::string_view text) {
  std::string all = tidy(text.substr(0, std::min(text.size(), kTitleReadBytes)));
  size_t words = 0;
  for (size_t at = 0; at < all.size(); ++at) {
    if (all[at] != ' ') continue;
    if (++words == kTitleWords) return all.substr(0, at) + "\u2026";
  }
  return all;
}

std::string titleOfField(std::string_view text, bool markup) {
  const std::string_view start = text.substr(0, std::min(text.size(), kTitleReadBytes));
  return markup ? tidy(MarkupStripper::strip(start)) : tidy(start);
}

}  // namespace toolchain
