// The title a search hit shows above its path, by the kind of document:
// - a plain file: the text of an HTML <title> element when its start holds
//   one, else its first non-blank line;
// - an HTML or XML file: its <title>, else its first heading (<h1> to
//   <h6>), else the first non-blank line of its text, markup removed;
// - a record: the text of its title field (titleOfField), else the first
//   non-blank line of its text (titleOf), or for a TSV record, whose text
//   is one long line, its first words (titleOfWords).
// Only the first kTitleReadBytes of a document are looked at; the title is
// cut to kTitleCharacters characters (never inside a UTF-8 sequence; an
// ellipsis follows a cut), runs of blanks and control bytes (the bidi
// controls included) become one blank, and markup and entities in a title
// element or heading become text (markup_stripper.h).
#ifndef SEARCH_TITLE_FINDER_H_
#define SEARCH_TITLE_FINDER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace toolchain {

inline constexpr size_t kTitleReadBytes = 1 << 14;
inline constexpr size_t kTitleCharacters = 100;
// The words a title of first words holds at most.
inline constexpr size_t kTitleWords = 12;

// The title of a plain file whose start is `start`; empty when blank.
std::string titleOf(std::string_view start);

// The title of an HTML or XML file whose start (its bytes, markup and all)
// is `start`; empty when blank.
std::string titleOfMarkup(std::string_view start);

// The first kTitleWords words of `text`, an ellipsis after them when more
// follow; empty when blank.
std::string titleOfWords(std::string_view text);

// A title field's text as a title: markup removed when `markup`, its lines
// joined, blanks and control bytes as one blank, cut; empty when blank.
std::string titleOfField(std::string_view text, bool markup);

}  // namespace toolchain

#endif  // SEARCH_TITLE_FINDER_H_
