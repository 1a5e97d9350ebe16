// PhraseFinder adds the phrases of a document that the vocabulary knows. For
// each window size n from 2 to 8 it slides a window of n consecutive tokens
// over the document's tokens (document_tokens.h), from the first token until a window takes
// in the list's last token, and looks the window's token texts joined by
// single blanks up in the vocabulary; every known window is appended to the
// tokens as a phrase token (the joined text). The tokens
// grow while they are scanned: a phrase appended for one size is met by the
// later windows of that size and by every larger size. Only the first window
// of a size can hold fewer than n tokens, when the whole document is
// shorter.
//
// The lookups are made without building window texts. A window of two or
// more tokens can only be known when the vocabulary has a key that continues
// its first token's key with the blank key character (blank or '/'), which
// is true of few tokens; that position comes from the token catalog (worked
// out once per distinct text). From there the vocabulary is descended piece
// by piece (the next token's text, the blank key character, ...), each
// window start going only as deep as its largest window needs, and a
// window's text is built only when it is found. The tokens appended, their
// texts and their order are exactly those of building and looking up every
// window text.
#ifndef INDEX_BUILDER_PHRASE_FINDER_H_
#define INDEX_BUILDER_PHRASE_FINDER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index-model/term_trie.h"
#include "index-passes/document_tokens.h"
#include "index-passes/token_catalog.h"

namespace toolchain {

class PhraseFinder {
 public:
  // Window sizes looked up, smallest to largest.
  static constexpr int kSmallestWindow = 2;
  static constexpr int kLargestWindow = 8;

  PhraseFinder() = default;
  PhraseFinder(const PhraseFinder&) = delete;
  PhraseFinder& operator=(const PhraseFinder&) = delete;

  // Appends the phrase tokens of `tokens` (above). The facts of the tokens
  // must be set (only their positions after a blank are read); the facts of
  // appended phrase tokens come from `catalog` (without stopword table),
  // which must serve only this (complete) vocabulary. No tokens are left
  // alone. The finder keeps scratch space between calls and no reference to
  // its arguments.
  void appendPhrases(DocumentTokens& tokens, TermTrie& vocabulary, TokenCatalog& catalog);

 private:
  // How deep the vocabulary has been descended from one window start: the
  // position after `tokens` tokens joined by blanks and one more blank.
  struct Reach {
    TermTrie::Position open = TermTrie::kNoPosition;
    uint32_t tokens = 0;
  };

  // Records a token whose position after a blank is `afterBlank` at the end
  // of the window sequence.
  void addToken(TermTrie::Position afterBlank);
  // True when the text of tokens [first, end) joined by blanks is a key of
  // the vocabulary; `end - first` must not shrink between calls for the
  // same `first`.
  bool windowKnown(const DocumentTokens& tokens, size_t first, size_t end,
                   const TermTrie& vocabulary);

  std::vector<Reach> reach_;  // per token, as a window start
  size_t joinable_ = 0;       // tokens with a position after their blank
  std::string window_text_;
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_PHRASE_FINDER_H_
