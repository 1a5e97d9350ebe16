/*
 * Removes tags and decodes entities in marked-up bytes with a small state machine. feed goes byte
 * by byte through plain text, a tag or an entity; an unfinished tag or entity waits in held_,
 * which together with the two flags and last_ carries over between calls. What is held ends up
 * replaced, by a blank or its decoded text, or goes out unchanged through releaseHeld. finish must
 * follow the last piece, or a held beginning is lost.
 */
#include "search-engine/markup_stripper.h"

#include <cstdint>
#include <iterator>
#include <utility>

namespace toolchain {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isEntityByte(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '#'; }

// The longest entity decoded, "&" and ";" included ("&#x10FFFF;").
constexpr size_t kMaxEntityBytes = 10;

// Does not check its range: decodeEntity passes nothing above 0x10FFFF and no surrogate. For
// example 0x2014 takes the three-byte branch and gives E2 80 94.
void appendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// The names of the entities of U+00A0 to U+00FF, in code point order.
constexpr std::string_view kLatin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// The text of the entity `entity` ("&...;"), or false when it is none this
// knows.
bool decodeEntity(std::string_view entity, std::string& text) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"&amp;", "&"},   {"&lt;", "<"},   {"&gt;", ">"},
      {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}};
  // Searched before the Latin-1 names, so "&nbsp;" becomes a plain blank and not U+00A0.
  for (const auto& [name, value] : kNamed) {
    if (entity == name) {
      text = value;
      return true;
    }
  }
  static constexpr std::pair<std::string_view, uint32_t> kPunctuation[] = {
      {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
      {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022},  {"hellip", 0x2026},
      {"euro", 0x20AC},  {"trade", 0x2122}};
  // Needs the "&" and the ";" to be there, as feed ensures: with fewer than two bytes the length
  // would wrap around.
  const std::string_view name = entity.substr(1, entity.size() - 2);
  for (size_t i = 0; i < std::size(kLatin1Names); ++i) {
    if (name == kLatin1Names[i]) {
      text.clear();
      // The index is the offset from U+00A0: "eacute" is at 73, so 0xA0 + 73 = 0xE9.
      appendUtf8(text, static_cast<uint32_t>(0xA0 + i));
      return true;
    }
  }
  for (const auto& [punctuation, codePoint] : kPunctuation) {
    if (name == punctuation) {
      text.clear();
      appendUtf8(text, codePoint);
      return true;
    }
  }
  if (entity.size() < 4 || entity[1] != '#') return false;
  const bool hex = entity[2] == 'x' || entity[2] == 'X';
  // Cuts off "&#" or "&#x" and the ";": "&#xE9;" leaves "E9", "&#233;" leaves "233", and "&#x;"
  // leaves nothing.
  const std::string_view digits = entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3));
  if (digits.empty()) return false;
  uint32_t value = 0;
  for (char c : digits) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    value = value * (hex ? 16 : 10) + digit;
    // Checked after each digit, so the next multiplication cannot overflow 32 bits however many
    // digits follow.
    if (value > 0x10FFFF) return false;
  }
  // Surrogates have no valid UTF-8 form, and zero would put a NUL byte in the text.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
  text.clear();
  appendUtf8(text, value);
  return true;
}

}  // namespace

void MarkupStripper::appendBlank(std::string& out) {
  // Looks at last_ and not at the end of `out`, which may be another or an emptied string at each
  // call.
  if (last_ == ' ' || last_ == '\n' || last_ == '\t') return;
  out += ' ';
  last_ = ' ';
}

void MarkupStripper::releaseHeld(std::string& out) {
  // Both flags are already false when nothing is held, so returning early leaves no state behind.
  if (held_.empty()) return;
  out += held_;
  last_ = held_.back();
  held_.clear();
  in_tag_ = false;
  in_entity_ = false;
}

void MarkupStripper::feed(std::string_view bytes, std::string& out) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (in_tag_) {
      held_ += c;
      // "<", an optional "/", then "!" or a letter (or "<?"): else the "<"
      // is text, and what followed it is read again.
      const size_t nameAt = held_.size() > 1 && held_[1] == '/' ? 2 : 1;
      // The size test makes this decision once, at the first byte after "<" or "</"; later bytes
      // of the tag are not checked.
      if (held_.size() == nameAt + 1 && c != '!' && !isAsciiLetter(c) &&
          (c != '?' || nameAt != 1)) {
        std::string rest = held_.substr(1);
        held_.erase(1);
        releaseHeld(out);
        // Runs after releaseHeld has cleared in_tag_, so these one or two bytes are read as plain
        // text, and a "<" or "&" among them can begin something new. With "3<4" the "<" goes out
        // and "4" is read again.
        feed(rest, out);
        continue;
      }
      if (c == '>' && held_.size() > nameAt + 1) {
        held_.clear();
        in_tag_ = false;
        appendBlank(out);
      } else if (held_.size() > kMaxTagBytes) {
        // Too long for a tag: text, not read again (so that each byte is
        // looked at a bounded number of times).
        releaseHeld(out);
      }
      continue;
    }
    if (in_entity_) {
      held_ += c;
      if (c == ';') {
        std::string text;
        if (decodeEntity(held_, text)) {
          held_.clear();
          in_entity_ = false;
          out += text;
          if (!text.empty()) last_ = text.back();
        } else {
          releaseHeld(out);
        }
        continue;
      }
      // A tenth byte can only be the ";" handled above, so a longer run of letters and digits is
      // given up here.
      if (isEntityByte(c) && held_.size() < kMaxEntityBytes) continue;
      // Not an entity: the "&" and what followed are text, this byte is
      // read again.
      held_.pop_back();
      releaseHeld(out);
      // At i = 0 this wraps around and the loop's ++i brings it back to 0, which is well defined
      // for size_t. The entity state is already cleared, so the byte is not read this way twice.
      --i;
      continue;
    }
    if (c == '<') {
      held_ = "<";
      in_tag_ = true;
    } else if (c == '&') {
      held_ = "&";
      in_entity_ = true;
    } else {
      out += c;
      last_ = c;
    }
  }
}

void MarkupStripper::finish(std::string& out) { releaseHeld(out); }

std::string MarkupStripper::strip(std::string_view bytes) {
  MarkupStripper stripper;
  std::string out;
  stripper.feed(bytes, out);
  stripper.finish(out);
  return out;
}

}  // namespace toolchain
