#include "search/record_text.h"

#include "base/fatal_error.h"
#include "record-input/compressed_input.h"

namespace toolchain {

bool readRecordText(const std::string& path, uint64_t offset, size_t length, std::string& text) {
  try {
    if (readDecompressedRange(path, offset, length, text)) return true;
  } catch (const FatalError&) {
    // The reader's message names the file and the fault; a page or a
    // snippet has no console to print it to, so the record reads as absent.
  }
  text.clear();
  return false;
}

}  // namespace toolchain
