#include "text-analysis/stem_cache.h"

#include <utility>

#include "text-analysis/porter_stemmer.h"

namespace toolchain {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool StemCache::stem(std::string& word) {
  // A word with another byte (number, compound, phrase) is only lower-cased
  // up to that byte, which costs less than a lookup; such words are not
  // remembered, so they never crowd out real words.
  for (char c : word) {
    if (!isAsciiLetter(c)) return stemWord(word);
  }
  auto found = stems_.find(std::string_view(word));
  if (found != stems_.end()) {
    // A stem is never longer than its word, so this reuses the word's buffer.
    word.assign(found->second);
    return true;
  }
  if (word.size() > kMaxCachedWordBytes || stems_.size() >= kMaxCachedWords) {
    return stemWord(word);
  }
  std::string original = word;
  stemWord(word);
  stems_.emplace(std::move(original), word);
  return true;
}

void stemTokenList(TokenList& list, StemCache& cache) {
  if (list.isEmpty()) return;
  list.rewind();
  do {
    cache.stem(*list.currentText());
  } while (list.next());
}

}  // namespace toolchain
