// Test helper: a compact text of a vector's entries for comparisons, one
// "<termId>x<count>" item per entry, "p" appended for a phrase, items
// separated by blanks ("3x1 5x2 9x1p").
#ifndef TEST_SUPPORT_VECTOR_DUMP_H_
#define TEST_SUPPORT_VECTOR_DUMP_H_

#include <string>

#include "index-store/sparse_vector.h"

inline std::string dumpEntries(const SparseVector& vector) {
  std::string out;
  vector.visitEntries([&](const VectorEntry& entry) {
    if (!out.empty()) out.push_back(' ');
    out += std::to_string(entry.termId) + "x" + std::to_string(entry.count);
    if (entry.phrase) out.push_back('p');
  });
  return out;
}

#endif  // TEST_SUPPORT_VECTOR_DUMP_H_
