/*
 * Splits the query at ASCII blanks, collects the words that hold a byte of 0x80 or more, and
 * builds one sentence from two lists grown in step: those words as typed and their ASCII pieces.
 */
#include "search-engine/ascii_words_note.h"

#include <vector>

namespace toolchain {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string asciiWordsNote(std::string_view query) {
  std::vector<std::string_view> cut;
  size_t at = 0;
  while (at < query.size()) {
    while (at < query.size() && isBlank(query[at])) ++at;
    size_t end = at;
    bool outside = false;
    while (end < query.size() && !isBlank(query[end])) {
      // The cast matters where char is signed: there such bytes are negative and would not reach
      // 0x80.
      outside = outside || static_cast<unsigned char>(query[end]) >= 0x80;
      ++end;
    }
    if (outside) cut.push_back(query.substr(at, end - at));
    at = end;
  }
  if (cut.empty()) return "";
  std::string words;
  std::string read;
  for (std::string_view word : cut) {
    words += (words.empty() ? "" : " ") + std::string(word);
    std::string pieces;
    // Starting true keeps a blank off the front; later it makes a run of non-ASCII bytes, such as
    // the two of "ï", add one.
    bool gap = true;
    for (char c : word) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        if (!gap) pieces += ' ';
        gap = true;
      } else {
        pieces += c;
        gap = false;
      }
    }
    while (!pieces.empty() && pieces.back() == ' ') pieces.pop_back();
    read += (read.empty() ? "" : " ") + pieces;
  }
  return "words with letters outside ASCII are cut: '" + words + "' is read as '" + read + "'";
}

}  // namespace toolchain
