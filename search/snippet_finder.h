// SnippetFinder picks the Snippet of a document for a query. A word of a line
// matches when its text, read as the scanner reads a word (ASCII letters,
// digits, "_" and "/", points, commas and apostrophes inside it dropped,
// letters lower-cased), is one of the query's processed terms either as it is
// or after stemming; a hyphenated compound matches as a whole or by any of
// its parts. So "Connected" in a document matches the query word
// "connections" (both stem to "connect").
//
// The document is read in blocks up to the first match, and a line is looked
// at in pieces of at most kMaxSegmentBytes, so a document of one huge line
// costs no more memory than a short one. At most kScanBudgetBytes of a
// document are read: a document whose first match lies beyond gets the
// snippet of a document without a match.
#ifndef SEARCH_SNIPPET_FINDER_H_
#define SEARCH_SNIPPET_FINDER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "search/snippet.h"
#include "text-analysis/stem_cache.h"

class SnippetFinder {
 public:
  static constexpr size_t kReadBlockBytes = 1 << 16;
  static constexpr size_t kMaxSegmentBytes = 1 << 13;
  static constexpr uint64_t kScanBudgetBytes = 1 << 22;

  // `terms` are the processed token texts of the query (after stopword
  // removal and stemming).
  explicit SnippetFinder(const std::vector<std::string>& terms);

  // The snippet of the document at `path`: the first line holding a match,
  // with control bytes shown as blanks and cut to at most kSnippetCharacters
  // characters (UTF-8 sequences are never split, and the cut falls between
  // words where the window allows) so that the term is inside;
  // when no line matches, the document's first non-blank line, cut the same
  // way, without a term. A document that cannot be read gives an empty
  // snippet.
  Snippet find(const std::string& path);

  // The same for one line of text; false (and `snippet` untouched) when the
  // line holds no match.
  bool findInLine(std::string_view line, Snippet& snippet);

 private:
  bool matches(std::string_view word);

  std::unordered_set<std::string> terms_;
  StemCache stems_;
};

#endif  // SEARCH_SNIPPET_FINDER_H_
