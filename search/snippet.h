// Snippet is the line of a document that a search hit shows: the first line
// that holds one of the query's terms, cut to at most kSnippetCharacters
// characters around that term, in three parts so that each front end marks
// the term its own way (brackets on the console, a highlight on the page).
#ifndef SEARCH_SNIPPET_H_
#define SEARCH_SNIPPET_H_

#include <cstddef>
#include <string>

inline constexpr size_t kSnippetCharacters = 100;

struct Snippet {
  std::string before;  // text before the term
  std::string term;    // the word as the document spells it; empty when no line holds a term
  std::string after;   // text after the term

  // The whole text with the term in brackets: "before[term]after" (or the
  // text alone when there is no term).
  std::string marked() const;
};

#endif  // SEARCH_SNIPPET_H_
