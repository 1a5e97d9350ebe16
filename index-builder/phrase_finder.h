// PhraseFinder adds the phrases of a document that the vocabulary knows. For
// each window size n from 2 to 8 it slides a window of n consecutive tokens
// over the document's token list, from the first token until a window takes
// in the list's last token, and looks the window's token texts joined by
// single blanks up in the vocabulary; every known window is appended to the
// list as a phrase token (type 11, weight 1.0, the joined text). The list
// grows while it is scanned: a phrase appended for one size is met by the
// later windows of that size and by every larger size. Only the first window
// of a size can hold fewer than n tokens, when the whole list is shorter.
//
// The lookups are made without building window texts. The vocabulary is
// descended piece by piece (a token's text, the blank key character, the next
// token's text, ...) from positions remembered per token, so a window costs
// one step when its first token's text followed by a blank leads nowhere in
// the vocabulary, which is the case for nearly every window. A window's text
// is built only when it is found. The tokens appended, their texts and their
// order are exactly those of building and looking up every window text.
#ifndef INDEX_BUILDER_PHRASE_FINDER_H_
#define INDEX_BUILDER_PHRASE_FINDER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "index-store/term_trie.h"
#include "text-analysis/token_list.h"

class PhraseFinder {
 public:
  // Window sizes looked up, smallest to largest.
  static constexpr int kSmallestWindow = 2;
  static constexpr int kLargestWindow = 8;

  PhraseFinder() = default;
  PhraseFinder(const PhraseFinder&) = delete;
  PhraseFinder& operator=(const PhraseFinder&) = delete;

  // Appends the phrase tokens of `list` (above). An empty list is left
  // alone. The list's cursor ends on its first token. The finder keeps
  // scratch space between calls and no reference to `list` or `vocabulary`.
  void appendPhrases(TokenList& list, const TermTrie& vocabulary);

 private:
  // Records token text `text` (which must outlive the call) at the end of
  // the window sequence, with its two vocabulary positions.
  void addToken(std::string_view text, const TermTrie& vocabulary);
  // True when the text of tokens [first, end) joined by blanks is a key of
  // the vocabulary.
  bool windowKnown(size_t first, size_t end, const TermTrie& vocabulary) const;

  std::vector<std::string_view> texts_;   // token texts, phrase tokens included
  std::vector<uint32_t> own_;             // position after the text
  std::vector<uint32_t> after_blank_;     // position after the text and one blank
  size_t joinable_ = 0;                   // tokens whose after_blank_ position exists
  std::deque<std::string> phrase_texts_;  // texts of the phrases appended (stable addresses)
  std::string window_text_;
};

#endif  // INDEX_BUILDER_PHRASE_FINDER_H_
