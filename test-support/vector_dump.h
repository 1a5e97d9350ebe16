// Test helpers for vectors: a compact text of a vector's entries for
// comparisons, and a vector made of (termId, count) entries.
#ifndef TEST_SUPPORT_VECTOR_DUMP_H_
#define TEST_SUPPORT_VECTOR_DUMP_H_

#include <string>
#include <utility>
#include <vector>

#include "index-model/sparse_vector.h"

namespace toolchain {

// One "<termId>x<count>" item per entry, "p" appended for a phrase, items
// separated by blanks ("3x1 5x2 9x1p").
inline std::string dumpEntries(const SparseVector& vector) {
  std::string out;
  vector.visitEntries([&](const VectorEntry& entry) {
    if (!out.empty()) out.push_back(' ');
    out += std::to_string(entry.termId) + "x" + std::to_string(entry.count);
    if (entry.phrase) out.push_back('p');
  });
  return out;
}

// A vector of the entries (termId, count), each with weight 0.5,
// auxWeight 1 and no phrase flag.
inline SparseVector vectorOfCounts(const std::vector<std::pair<int, int>>& entries) {
  std::string tokens;
  for (auto [termId, count] : entries) {
    tokens += std::to_string(termId) + " " + std::to_string(count) + " 0.5 1 0 ";
  }
  SparseVector vector;
  vector.addEntryTokens(tokens, false);
  return vector;
}

}  // namespace toolchain

#endif  // TEST_SUPPORT_VECTOR_DUMP_H_
