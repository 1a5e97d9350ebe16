/*
 * Takes the query apart in one pass from left to right: each round skips blanks, settles the
 * atom's role from its sign or a NOT before it, cuts the atom out and files it by that role. Atoms
 * that are not excluded are also gathered, one blank between them, as the text to rank. Whether an
 * operator was seen decides at the end if that gathered text or the untouched input is kept.
 */
#include "search-engine/search_query.h"

namespace toolchain {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void appendWords(std::string& to, std::string_view words) {
  if (words.empty()) return;
  if (!to.empty()) to += ' ';
  to += words;
}

}  // namespace

SearchQuery parseSearchQuery(std::string_view text) {
  SearchQuery query;
  size_t at = 0;
  enum class Role { kRanked, kRequired, kExcluded };
  Role next = Role::kRanked;  // set by a NOT before the atom
  while (at < text.size()) {
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at == text.size()) break;
    Role role = next;
    next = Role::kRanked;
    // A sign overrides a pending NOT: in "NOT +heat" the word heat is required.
    if ((text[at] == '+' || text[at] == '-') && at + 1 < text.size() && !isBlank(text[at + 1])) {
      role = text[at] == '+' ? Role::kRequired : Role::kExcluded;
      ++at;
    }
    std::string_view atom;
    bool phrase = false;
    if (text[at] == '"') {
      const size_t close = text.find('"', at + 1);
      const size_t end = close == std::string_view::npos ? text.size() : close;
      atom = text.substr(at + 1, end - at - 1);
      at = close == std::string_view::npos ? text.size() : close + 1;
      phrase = true;
    } else {
      size_t end = at;
      while (end < text.size() && !isBlank(text[end])) ++end;
      atom = text.substr(at, end - at);
      at = end;
      // A NOT that is itself signed or negated is a plain word: "NOT NOT flow" excludes the word
      // NOT and ranks flow.
      if (atom == "NOT" && role == Role::kRanked) {
        size_t after = at;
        while (after < text.size() && isBlank(text[after])) ++after;
        if (after < text.size()) {
          next = Role::kExcluded;
          query.operators = true;
          continue;
        }
      }
    }
    if (role != Role::kRanked || phrase) query.operators = true;
    if (role == Role::kExcluded) {
      query.excluded.emplace_back(atom);
      continue;
    }
    // A required phrase is filed under phrases alone, so +"boundary layer" leaves required empty.
    if (role == Role::kRequired && !phrase) query.required.emplace_back(atom);
    if (phrase) query.phrases.emplace_back(atom);
    appendWords(query.ranked, atom);
  }
  // Without operators the text is ranked as it stands.
  if (!query.operators) query.ranked = std::string(text);
  return query;
}

}  // namespace toolchain
