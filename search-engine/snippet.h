// Snippet is the piece of a document that a search hit shows: a window of
// at most kSnippetCharacters characters of one line, the one that holds the
// most distinct query terms, with every query term inside it marked, so
// that each front end marks them its own way (brackets on the console, a
// highlight on the page).
#ifndef SEARCH_SNIPPET_H_
#define SEARCH_SNIPPET_H_

#include <cstddef>
#include <string>
#include <vector>

namespace toolchain {

inline constexpr size_t kSnippetCharacters = 100;

struct Snippet {
  // A marked word: the bytes [begin, end) of text.
  struct Mark {
    size_t begin = 0;
    size_t end = 0;
    bool operator==(const Mark& other) const { return begin == other.begin && end == other.end; }
  };

  std::string text;
  std::vector<Mark> marks;  // in order, not overlapping; empty when no line holds a term

  // The text with each mark in brackets: "a [term] and [another]".
  std::string marked() const;
};

}  // namespace toolchain

#endif  // SEARCH_SNIPPET_H_
