#include "index-passes/phrase_finder.h"

#include <algorithm>

namespace toolchain {

void PhraseFinder::addToken(TermTrie::Position afterBlank) {
  Reach reach;
  reach.open = afterBlank;
  reach.tokens = 1;
  reach_.push_back(reach);
  if (reach.open != TermTrie::kNoPosition) ++joinable_;
}

bool PhraseFinder::windowKnown(const DocumentTokens& tokens, size_t first, size_t end,
                               const TermTrie& vocabulary) {
  if (end - first == 1) {
    return vocabulary.recordAt(vocabulary.descend(vocabulary.rootPosition(), tokens.text(first))) !=
           nullptr;
  }
  // Go on from where the largest window so far from this start stopped: the
  // position after all its tokens but the last, each followed by a blank.
  Reach& reach = reach_[first];
  const uint32_t allButLast = static_cast<uint32_t>(end - first - 1);
  while (reach.tokens < allButLast && reach.open != TermTrie::kNoPosition) {
    TermTrie::Position closed = vocabulary.descend(reach.open, tokens.text(first + reach.tokens));
    reach.open = vocabulary.descend(closed, " ");
    reach.tokens += 1;
  }
  if (reach.open == TermTrie::kNoPosition) return false;
  return vocabulary.recordAt(vocabulary.descend(reach.open, tokens.text(end - 1))) != nullptr;
}

void PhraseFinder::appendPhrases(DocumentTokens& tokens, TermTrie& vocabulary,
                                 TokenCatalog& catalog) {
  reach_.clear();
  joinable_ = 0;
  if (tokens.size() == 0) return;
  for (size_t i = 0; i < tokens.size(); ++i) addToken(tokens.facts(i).afterBlank);

  for (size_t n = kSmallestWindow; n <= kLargestWindow; ++n) {
    // Every window now holds at least two tokens; none can be known while no
    // token's key continues with a blank in the vocabulary, and then none is
    // appended for this or any larger size.
    if (joinable_ == 0 && tokens.size() >= 2) break;
    for (size_t first = 0;; ++first) {
      // The window takes tokens from `first` on, n of them or up to the last
      // token; taking the last token ends this size (phrases appended by the
      // window itself come after it).
      size_t size = tokens.size();
      size_t end = std::min(first + n, size);
      bool lastWindow = first + n >= size;
      if ((end - first == 1 || reach_[first].open != TermTrie::kNoPosition) &&
          windowKnown(tokens, first, end, vocabulary)) {
        window_text_.clear();
        for (size_t i = first; i < end; ++i) {
          if (i > first) window_text_.push_back(' ');
          window_text_.append(tokens.text(i));
        }
        const TokenFacts facts = catalog.factsOf(window_text_, vocabulary, StopwordCheck{});
        tokens.appendPhrase(window_text_, facts);
        addToken(facts.afterBlank);
      }
      if (lastWindow) break;
    }
  }
}

}  // namespace toolchain
