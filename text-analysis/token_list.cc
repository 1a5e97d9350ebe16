#include "text-analysis/token_list.h"

#include <algorithm>
#include <utility>

namespace toolchain {

namespace {

// Pool blocks start small (a stopword bucket holds a handful of words) and
// double up to a size that keeps the per-block allocation cheap to amortise.
constexpr size_t kFirstBlockNodes = 4;
constexpr size_t kLargestBlockNodes = 4096;

}  // namespace

TokenList::TokenList(TokenList&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      lastBlockSize_(std::exchange(other.lastBlockSize_, 0)),
      lastBlockUsed_(std::exchange(other.lastBlockUsed_, 0)),
      free_(std::exchange(other.free_, nullptr)),
      head_(std::exchange(other.head_, nullptr)),
      cursor_(std::exchange(other.cursor_, nullptr)),
      tail_(std::exchange(other.tail_, nullptr)),
      size_(std::exchange(other.size_, 0)) {
  other.blocks_.clear();
}

TokenList& TokenList::operator=(TokenList&& other) noexcept {
  if (this != &other) {
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
    lastBlockSize_ = std::exchange(other.lastBlockSize_, 0);
    lastBlockUsed_ = std::exchange(other.lastBlockUsed_, 0);
    free_ = std::exchange(other.free_, nullptr);
    head_ = std::exchange(other.head_, nullptr);
    cursor_ = std::exchange(other.cursor_, nullptr);
    tail_ = std::exchange(other.tail_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

TokenList::Node* TokenList::allocateNode() {
  if (free_ != nullptr) {
    Node* node = free_;
    free_ = node->next;
    node->next = nullptr;
    return node;
  }
  if (lastBlockUsed_ == lastBlockSize_) {
    size_t nodes =
        lastBlockSize_ == 0 ? kFirstBlockNodes : std::min(lastBlockSize_ * 2, kLargestBlockNodes);
    blocks_.push_back(std::make_unique<Node[]>(nodes));
    lastBlockSize_ = nodes;
    lastBlockUsed_ = 0;
  }
  return &blocks_.back()[lastBlockUsed_++];
}

TokenList& TokenList::append(int32_t type, std::string_view text, float weight) {
  Node* node = allocateNode();
  // Assigning into a recycled node reuses its text buffer when it is large
  // enough; if the copy throws, the node goes back to the free chain.
  try {
    node->text.assign(text.data(), text.size());
  } catch (...) {
    node->next = free_;
    free_ = node;
    throw;
  }
  node->type = type;
  node->weight = weight;
  node->previous = tail_;
  node->next = nullptr;
  if (tail_ == nullptr) {
    head_ = node;
    cursor_ = node;
  } else {
    tail_->next = node;
  }
  tail_ = node;
  ++size_;
  return *this;
}

bool TokenList::next() {
  if (cursor_ == nullptr || cursor_->next == nullptr) return false;
  cursor_ = cursor_->next;
  return true;
}

bool TokenList::previous() {
  if (cursor_ == nullptr || cursor_->previous == nullptr) return false;
  cursor_ = cursor_->previous;
  return true;
}

void TokenList::removeCurrent() {
  Node* node = cursor_;
  if (node == nullptr) return;
  if (node->previous != nullptr) {
    node->previous->next = node->next;
  } else {
    head_ = node->next;
  }
  if (node->next != nullptr) {
    node->next->previous = node->previous;
    cursor_ = node->next;
  } else {
    tail_ = node->previous;
    cursor_ = node->previous;
  }
  --size_;
  // The text is released with the token, not kept for a later append.
  std::string().swap(node->text);
  node->previous = nullptr;
  node->next = free_;
  free_ = node;
}

bool TokenList::contains(std::string_view text) const {
  for (const Node* node = head_; node != nullptr; node = node->next) {
    if (node->text == text) return true;
  }
  return false;
}

void TokenList::clear() {
  blocks_.clear();
  lastBlockSize_ = 0;
  lastBlockUsed_ = 0;
  free_ = nullptr;
  head_ = nullptr;
  cursor_ = nullptr;
  tail_ = nullptr;
  size_ = 0;
}

}  // namespace toolchain
