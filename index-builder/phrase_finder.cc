#include "index-builder/phrase_finder.h"

#include <algorithm>

void PhraseFinder::addToken(std::string_view text, const TermTrie& vocabulary) {
  uint32_t own = vocabulary.descend(vocabulary.rootPosition(), text);
  uint32_t afterBlank = vocabulary.descend(own, " ");
  texts_.push_back(text);
  own_.push_back(own);
  after_blank_.push_back(afterBlank);
  if (afterBlank != TermTrie::kNoPosition) ++joinable_;
}

bool PhraseFinder::windowKnown(size_t first, size_t end, const TermTrie& vocabulary) const {
  if (end - first == 1) return vocabulary.recordAt(own_[first]) != nullptr;
  uint32_t position = after_blank_[first];
  for (size_t i = first + 1; i < end && position != TermTrie::kNoPosition; ++i) {
    position = vocabulary.descend(position, texts_[i]);
    if (i + 1 < end) position = vocabulary.descend(position, " ");
  }
  return vocabulary.recordAt(position) != nullptr;
}

void PhraseFinder::appendPhrases(TokenList& list, const TermTrie& vocabulary) {
  texts_.clear();
  own_.clear();
  after_blank_.clear();
  joinable_ = 0;
  phrase_texts_.clear();
  if (list.isEmpty()) return;
  list.rewind();
  do {
    addToken(*list.currentText(), vocabulary);
  } while (list.next());
  list.rewind();

  for (size_t n = kSmallestWindow; n <= kLargestWindow; ++n) {
    // Every window now holds at least two tokens; none can be known while no
    // token's text continues with a blank in the vocabulary, and then none
    // is appended for this or any larger size.
    if (joinable_ == 0 && texts_.size() >= 2) break;
    for (size_t first = 0;; ++first) {
      // The window takes tokens from `first` on, n of them or up to the last
      // token; taking the last token ends this size (phrases appended by the
      // window itself come after it).
      size_t size = texts_.size();
      size_t end = std::min(first + n, size);
      bool lastWindow = first + n >= size;
      if (windowKnown(first, end, vocabulary)) {
        window_text_.clear();
        for (size_t i = first; i < end; ++i) {
          if (i > first) window_text_.push_back(' ');
          window_text_.append(texts_[i]);
        }
        list.append(kDocumentPhraseToken, window_text_, 1.0f);
        addToken(phrase_texts_.emplace_back(window_text_), vocabulary);
      }
      if (lastWindow) break;
    }
  }
}
