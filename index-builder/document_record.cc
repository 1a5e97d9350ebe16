/*
 * Joins the texts and token numbers into one byte string, each behind its count.
 */
#include "index-builder/document_record.h"

namespace toolchain {

void DocumentRecord::finish(std::string& out) {
  out.clear();
  // Each of the two counts takes at most ten varint bytes.
  out.reserve(texts_.size() + tokens_.size() + 20);
  appendVarint(out, text_count_);
  out.append(texts_);
  appendVarint(out, token_count_);
  out.append(tokens_);
  clear();
}

}  // namespace toolchain
