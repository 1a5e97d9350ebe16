/*
 * Strips tags and decodes character entities in text that may arrive in pieces. Plain bytes go to
 * the output at once, but what begins with "<" or "&" is held back until it proves to be a tag, an
 * entity or mere text. The held bytes and the state live in members, so a tag split between two
 * calls of feed is still recognised. After the last piece finish must be called, or a held tail
 * would be missing from the output.
 */
#include "search/markup_stripper.h"

#include <cstdint>
#include <utility>

namespace toolchain {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isEntityByte(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '#'; }

// The longest entity decoded, "&" and ";" included ("&#x10FFFF;").
constexpr size_t kMaxEntityBytes = 10;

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

// The text of the entity `entity` ("&...;"), or false when it is none this
// knows.
bool decodeEntity(std::string_view entity, std::string& text) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"&amp;", "&"},   {"&lt;", "<"},   {"&gt;", ">"},
      {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}};
  for (const auto& [name, value] : kNamed) {
    if (entity == name) {
      text = value;
      return true;
    }
  }
  if (entity.size() < 4 || entity[1] != '#') return false;
  const bool hex = entity[2] == 'x' || entity[2] == 'X';
  // Cuts off "&#" or "&#x" and the ";": "&#x41;" leaves "41" and "&#65;" leaves "65", both the
  // letter A.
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
    // Tested after each digit, so the next multiplication cannot overflow 32 bits.
    if (value > 0x10FFFF) return false;
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
  text.clear();
  appendUtf8(text, value);
  return true;
}

}  // namespace

// Keeps the words around a tag apart without piling up blanks: "a</p><p>b" becomes "a b", as the
// second tag finds last_ already blank.
void MarkupStripper::appendBlank(std::string& out) {
  if (last_ == ' ' || last_ == '\n' || last_ == '\t') return;
  out += ' ';
  last_ = ' ';
}

void MarkupStripper::releaseHeld(std::string& out) {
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
      // "<", an optional "/", then "!" or a letter: else the "<" is text,
      // and what followed it is read again.
      const size_t nameAt = held_.size() > 1 && held_[1] == '/' ? 2 : 1;
      if (held_.size() == nameAt + 1 && c != '!' && !isAsciiLetter(c)) {
        // A copy, since held_ changes below; it has at most two bytes, "/" and the one after.
        // releaseHeld must clear in_tag_ before they are fed, so that a "<" among them can open a
        // tag: "<<b>" gives "<" and then a tag.
        std::string rest = held_.substr(1);
        held_.erase(1);
        releaseHeld(out);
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
          // Goes straight to the output, not through feed, so "&lt;b&gt;" yields the text "<b>"
          // and is not taken for a tag.
          out += text;
          if (!text.empty()) last_ = text.back();
        } else {
          releaseHeld(out);
        }
        continue;
      }
      if (isEntityByte(c) && held_.size() < kMaxEntityBytes) continue;
      // Not an entity: the "&" and what followed are text, this byte is
      // read again.
      held_.pop_back();
      releaseHeld(out);
      // At the first byte of a piece the unsigned i wraps around, and the loop's ++i brings it
      // back to 0.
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

// Input that ends inside "<b" or "&am" has that tail written as text.
void MarkupStripper::finish(std::string& out) { releaseHeld(out); }

std::string MarkupStripper::strip(std::string_view bytes) {
  MarkupStripper stripper;
  std::string out;
  stripper.feed(bytes, out);
  stripper.finish(out);
  return out;
}

}  // namespace toolchain
