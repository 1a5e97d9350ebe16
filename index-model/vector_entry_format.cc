/*
 * Builds one entry's text by appending to the caller's string, so earlier content stays in place.
 */
#include "index-model/vector_entry_format.h"

#include "base/number_format.h"
#include "index-text/weight_format.h"

namespace toolchain {

void appendVectorEntry(std::string& out, const VectorEntry& entry, std::string_view separator) {
  appendInteger(out, entry.termId);
  out += separator;
  appendInteger(out, entry.count);
  out += separator;
  appendWeight(out, entry.weight);
  out += separator;
  appendWeight(out, entry.auxWeight);
  // The flag carries its own two blanks, whatever the separator is.
  out += entry.phrase ? "  1  " : "  0  ";
}

}  // namespace toolchain
