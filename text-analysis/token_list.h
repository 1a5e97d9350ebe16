// TokenList holds the tokens of one document, one query or one stopword
// bucket in text order. It is the structure the whole text pipeline works on:
// the scanner appends to it, stopword removal deletes from it, the stemmer
// rewrites its texts in place and the phrase steps walk it back and forth
// while appending to it.
//
// A list is a doubly linked chain of tokens (type, weight, own copy of the
// text) with one built-in cursor that every walking operation moves; there
// are no separate iterators. The cursor is null exactly when the list is
// empty, and otherwise stands on one of the list's tokens.
//
// Nodes come from a pool owned by the list, so appending costs no allocation
// for most tokens; a removed node goes back to the pool. The list owns every
// token and every token owns its text.
#ifndef TEXT_ANALYSIS_TOKEN_LIST_H_
#define TEXT_ANALYSIS_TOKEN_LIST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text-analysis/token_kind.h"

namespace toolchain {

class TokenList {
 public:
  TokenList() = default;
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;
  // Moving hands over every token; the moved-from list is empty.
  TokenList(TokenList&& other) noexcept;
  TokenList& operator=(TokenList&& other) noexcept;
  ~TokenList() = default;

  // Adds a token with a copy of `text` after the last token. On an empty list
  // the new token also becomes the cursor token; otherwise the cursor stays.
  // Appending during a walk is allowed: the walk reaches the new token.
  TokenList& append(int32_t type, std::string_view text, float weight);

  bool isEmpty() const { return head_ == nullptr; }
  // Number of tokens in the list.
  size_t size() const { return size_; }

  // Puts the cursor on the first token (null for an empty list).
  void rewind() { cursor_ = head_; }

  // Moves the cursor to the following token and returns true; returns false
  // and leaves the cursor where it is when it stands on the last token or
  // the list is empty.
  bool next();
  // Moves the cursor to the preceding token and returns true; returns false
  // and leaves the cursor where it is when it stands on the first token or
  // the list is empty.
  bool previous();

  // Type of the cursor token, -1 when the list is empty.
  int32_t currentType() const { return cursor_ != nullptr ? cursor_->type : -1; }
  // The cursor token's own text (not a copy), which callers may rewrite in
  // place; null when the list is empty. The pointer stays valid until the
  // token is removed or the list is cleared or destroyed.
  std::string* currentText() { return cursor_ != nullptr ? &cursor_->text : nullptr; }
  const std::string* currentText() const { return cursor_ != nullptr ? &cursor_->text : nullptr; }
  // Weight of the cursor token, -1.0 when the list is empty.
  float currentWeight() const { return cursor_ != nullptr ? cursor_->weight : -1.0f; }

  // Unlinks and releases the cursor token. The cursor then stands on the
  // following token, or on the preceding one when the last token was
  // removed, or nowhere when the list became empty. Does nothing on an empty
  // list.
  void removeCurrent();

  // True when some token's text equals `text` byte for byte. Searches from
  // the first token and stops at the first equal one; the cursor stays.
  bool contains(std::string_view text) const;

  // Releases every token; the list is empty afterwards.
  void clear();

 private:
  struct Node {
    int32_t type = 0;
    float weight = 0.0f;
    std::string text;
    Node* previous = nullptr;
    Node* next = nullptr;
  };

  // Returns an unlinked node from the free chain or the pool.
  Node* allocateNode();

  // Pool blocks; every node of the list lives in one of them. Block sizes
  // grow geometrically, so a small list stays small and a large one needs
  // few allocations.
  std::vector<std::unique_ptr<Node[]>> blocks_;
  size_t lastBlockSize_ = 0;
  size_t lastBlockUsed_ = 0;
  Node* free_ = nullptr;  // removed nodes, chained through `next`

  Node* head_ = nullptr;
  Node* cursor_ = nullptr;
  Node* tail_ = nullptr;
  size_t size_ = 0;
};

}  // namespace toolchain

#endif  // TEXT_ANALYSIS_TOKEN_LIST_H_
