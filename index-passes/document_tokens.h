// DocumentTokens holds the tokens of one document compactly while the
// postings pass works on it: every token is a number, one number per
// distinct text of the scanned tokens and one more per appended phrase
// token, and the text and facts (token_catalog.h) of a number are kept once.
// A document of tens of millions of tokens thus costs four bytes a token
// (the phrase finder adds eight) beside its distinct texts.
#ifndef INDEX_BUILDER_DOCUMENT_TOKENS_H_
#define INDEX_BUILDER_DOCUMENT_TOKENS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index-passes/token_catalog.h"

namespace toolchain {

class DocumentTokens {
 public:
  DocumentTokens() = default;
  DocumentTokens(const DocumentTokens&) = delete;
  DocumentTokens& operator=(const DocumentTokens&) = delete;

  // Forgets every token and text.
  void clear();

  // Appends a scanned token with text `text`. Returns its number and sets
  // `isNew` when no earlier scanned token had that text; the caller then
  // sets its facts (setFacts).
  uint32_t appendScanned(std::string_view text, bool& isNew);

  // Appends a phrase token with text `text` and facts `facts`; it gets a
  // number of its own, whatever its text.
  void appendPhrase(std::string text, const TokenFacts& facts);

  // Adds the distinct text `text`, which the caller keeps alive and
  // unchanged until clear(), and returns its number; no token yet.
  uint32_t addKeptText(std::string_view text) {
    texts_.push_back(Text{text, TokenFacts{}, false});
    return static_cast<uint32_t>(texts_.size() - 1);
  }
  // Appends a scanned token whose text has the number `number` (from
  // addKeptText).
  void appendNumber(uint32_t number) { tokens_.push_back(number); }

  void setFacts(uint32_t number, const TokenFacts& facts) { texts_[number].facts = facts; }

  // Tokens in document order (phrase tokens last, as appended).
  size_t size() const { return tokens_.size(); }
  uint32_t number(size_t index) const { return tokens_[index]; }
  std::string_view text(size_t index) const { return texts_[tokens_[index]].text; }
  const TokenFacts& facts(size_t index) const { return texts_[tokens_[index]].facts; }
  bool isPhrase(size_t index) const { return texts_[tokens_[index]].phrase; }

 private:
  struct Text {
    std::string_view text;  // in storage_
    TokenFacts facts{};
    bool phrase = false;
  };

  std::vector<uint32_t> tokens_;
  std::vector<Text> texts_;
  std::deque<std::string> storage_;  // stable addresses for the texts
  std::unordered_map<std::string_view, uint32_t> scanned_;
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_DOCUMENT_TOKENS_H_
