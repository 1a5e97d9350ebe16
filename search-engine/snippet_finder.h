// SnippetFinder picks the Snippet of a document for a query. A word of a line
// matches when its text, read as the scanner reads a word (ASCII letters,
// digits, "_" and "/", points, commas and apostrophes inside it dropped,
// letters lower-cased), is one of the query's processed terms either as it is
// or after stemming; a hyphenated compound matches as a whole or by any of
// its parts. So "Connected" in a document matches the query word
// "connections" (both stem to "connect").
//
// The snippet is the window of the line that holds the most distinct query
// terms (the first such window), with every match inside it marked. The
// document is read in blocks, up to a window that holds every term, the end,
// or kLookAheadBytes past the block of the first match, and a line is looked at in pieces of at
// most kMaxSegmentBytes, so a document of one huge line costs no more memory than a short one. At
// most kScanBudgetBytes of a document are read: a document without a match before that gets the
// snippet of a document without a match.
#ifndef SEARCH_SNIPPET_FINDER_H_
#define SEARCH_SNIPPET_FINDER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "search-engine/document_text.h"
#include "search-engine/snippet.h"
#include "text-analysis/stem_cache.h"

namespace toolchain {

class SnippetFinder {
 public:
  static constexpr size_t kReadBlockBytes = 1 << 16;
  static constexpr size_t kMaxSegmentBytes = 1 << 13;
  static constexpr uint64_t kScanBudgetBytes = 1 << 22;
  static constexpr uint64_t kLookAheadBytes = 1 << 16;

  // `terms` are the processed token texts of the query (after stopword
  // removal and stemming).
  explicit SnippetFinder(const std::vector<std::string>& terms);

  // The snippet of the document `text` (document_text.h): the best window,
  // with control bytes (the bidi controls included) shown as blanks and cut
  // to at most kSnippetCharacters characters (UTF-8 sequences are never
  // split, and the cut falls between words where the window allows); when
  // no line matches, the document's first non-blank line, cut the same way,
  // without marks. A document that cannot be read gives an empty snippet.
  Snippet find(DocumentText& text);
  // The same for the file at `path`.
  Snippet find(const std::string& path);

  // The same for a document's text in memory (a record's).
  Snippet findInText(std::string_view text);

  // The same for one line of text: the number of distinct terms in its best
  // window, 0 (and `snippet` untouched) when the line holds no match.
  size_t findInLine(std::string_view line, Snippet& snippet);

  // A matching word of a text: where it stands and the term it matches.
  struct Match {
    Snippet::Mark mark;
    const std::string* term;  // null: the word matches no term
  };

  // Every matching word of `text`, in order; with `everyWord` every word,
  // those that match none with a null term.
  std::vector<Match> matchesIn(std::string_view text, bool everyWord = false);

 private:
  // The snippet of the document whose bytes `read` gives, a block at a
  // time (the count read; 0 at the end).
  Snippet scan(const std::function<size_t(char*, size_t)>& read);

  // The term `word` matches, or null.
  const std::string* match(std::string_view word);

  std::unordered_set<std::string> terms_;
  std::unordered_set<std::string_view> prefixes_;  // the terms' first two letters, in terms_
  StemCache stems_;
};

}  // namespace toolchain

#endif  // SEARCH_SNIPPET_FINDER_H_
