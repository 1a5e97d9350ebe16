/*
 * Keeps the k best documents in a heap ordered by the ranking itself, so its front is the worst
 * kept. offer() compares with that front, take() empties the heap best first, and best() reaches
 * the same ranking from a full list.
 */
#include "ranking/top_k.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace toolchain {

void TopK::offer(const RankedDocument& document) {
  // The heap's front is the worst kept: the order is the ranking's.
  auto worse = [this](const RankedDocument& x, const RankedDocument& y) { return before(x, y); };
  if (heap_.size() < k_) {
    heap_.push_back(document);
    std::push_heap(heap_.begin(), heap_.end(), worse);
  } else if (k_ > 0 && before(document, heap_.front())) {
    // pop_heap moves the worst to the back, where the new document overwrites it, and push_heap
    // restores the heap at size k.
    std::pop_heap(heap_.begin(), heap_.end(), worse);
    heap_.back() = document;
    std::push_heap(heap_.begin(), heap_.end(), worse);
  }
}

std::vector<RankedDocument> TopK::take() {
  auto worse = [this](const RankedDocument& x, const RankedDocument& y) { return before(x, y); };
  std::sort_heap(heap_.begin(), heap_.end(), worse);
  return std::exchange(heap_, std::vector<RankedDocument>());
}

std::vector<RankedDocument> TopK::best(std::vector<RankedDocument> documents, size_t k,
                                       const PostingsFile& postings) {
  const TopK order(k, postings);
  // A k above the number of documents would put the sort's middle past the end.
  const size_t keep = std::min(documents.size(), k);
  std::partial_sort(
      documents.begin(), documents.begin() + static_cast<std::ptrdiff_t>(keep), documents.end(),
      [&order](const RankedDocument& a, const RankedDocument& b) { return order.before(a, b); });
  documents.resize(keep);
  return documents;
}

}  // namespace toolchain
