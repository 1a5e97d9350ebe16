#include "index-builder/phrase_finder.h"

#include <algorithm>

void PhraseFinder::addToken(std::string_view text, uint32_t afterBlank) {
  Reach reach;
  reach.open = afterBlank;
  reach.tokens = 1;
  texts_.push_back(text);
  reach_.push_back(reach);
  if (reach.open != TermTrie::kNoPosition) ++joinable_;
}

bool PhraseFinder::windowKnown(size_t first, size_t end, const TermTrie& vocabulary) {
  if (end - first == 1) {
    return vocabulary.recordAt(vocabulary.descend(vocabulary.rootPosition(), texts_[first])) !=
           nullptr;
  }
  // Go on from where the largest window so far from this start stopped: the
  // position after all its tokens but the last, each followed by a blank.
  Reach& reach = reach_[first];
  const uint32_t allButLast = static_cast<uint32_t>(end - first - 1);
  while (reach.tokens < allButLast && reach.open != TermTrie::kNoPosition) {
    uint32_t closed = vocabulary.descend(reach.open, texts_[first + reach.tokens]);
    reach.open = vocabulary.descend(closed, " ");
    reach.tokens += 1;
  }
  if (reach.open == TermTrie::kNoPosition) return false;
  return vocabulary.recordAt(vocabulary.descend(reach.open, texts_[end - 1])) != nullptr;
}

void PhraseFinder::appendPhrases(TokenList& list, const TermTrie& vocabulary, TokenCatalog& catalog,
                                 const std::vector<TokenFacts>& facts) {
  texts_.clear();
  reach_.clear();
  joinable_ = 0;
  phrase_texts_.clear();
  if (list.isEmpty()) return;
  list.rewind();
  size_t index = 0;
  do {
    addToken(*list.currentText(), facts[index++].afterBlank);
  } while (list.next());
  list.rewind();

  for (size_t n = kSmallestWindow; n <= kLargestWindow; ++n) {
    // Every window now holds at least two tokens; none can be known while no
    // token's key continues with a blank in the vocabulary, and then none is
    // appended for this or any larger size.
    if (joinable_ == 0 && texts_.size() >= 2) break;
    for (size_t first = 0;; ++first) {
      // The window takes tokens from `first` on, n of them or up to the last
      // token; taking the last token ends this size (phrases appended by the
      // window itself come after it).
      size_t size = texts_.size();
      size_t end = std::min(first + n, size);
      bool lastWindow = first + n >= size;
      if ((end - first == 1 || reach_[first].open != TermTrie::kNoPosition) &&
          windowKnown(first, end, vocabulary)) {
        window_text_.clear();
        for (size_t i = first; i < end; ++i) {
          if (i > first) window_text_.push_back(' ');
          window_text_.append(texts_[i]);
        }
        list.append(kDocumentPhraseToken, window_text_, 1.0f);
        const std::string& phrase = phrase_texts_.emplace_back(window_text_);
        addToken(phrase, catalog.positionAfterBlank(phrase, vocabulary));
      }
      if (lastWindow) break;
    }
  }
}
