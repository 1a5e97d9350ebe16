/*
 * Stores a document's tokens as indexes into a table of texts, where equal scanned texts share one
 * entry and each phrase gets its own.
 */
#include "index-passes/document_tokens.h"

#include <utility>

namespace toolchain {

void DocumentTokens::clear() {
  tokens_.clear();
  texts_.clear();
  storage_.clear();
  scanned_.clear();
}

uint32_t DocumentTokens::appendScanned(std::string_view text, bool& isNew) {
  auto found = scanned_.find(text);
  isNew = found == scanned_.end();
  uint32_t number;
  if (isNew) {
    number = static_cast<uint32_t>(texts_.size());
    std::string_view kept = storage_.emplace_back(text);
    texts_.push_back(Text{kept, TokenFacts{}, false});
    // The key must view the stored copy, since the caller's text need not outlive this call.
    scanned_.emplace(kept, number);
  } else {
    number = found->second;
  }
  tokens_.push_back(number);
  return number;
}

void DocumentTokens::appendPhrase(std::string text, const TokenFacts& facts) {
  const uint32_t number = static_cast<uint32_t>(texts_.size());
  std::string_view kept = storage_.emplace_back(std::move(text));
  // The phrase stays out of scanned_, so a later scanned token with equal text never takes its
  // number.
  texts_.push_back(Text{kept, facts, true});
  tokens_.push_back(number);
}

}  // namespace toolchain
