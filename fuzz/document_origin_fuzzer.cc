// Fuzzes the reader of the document origin file (DIR/docs/records), which
// search reads to show a record's text, with files of any bytes. Every
// origin read belongs to a slot of the document index and names a file the
// file holds a record of; the only failure allowed is the reader's refusal
// of a file not of its form (standard error, status 1). A valid file
// written back from what was read reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-store/document_index.h"
#include "index-store/document_origin_file.h"

namespace toolchain {

namespace {

bool sameOrigins(const std::unordered_map<int32_t, DocumentOrigin>& a,
                 const std::unordered_map<int32_t, DocumentOrigin>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [slot, origin] : a) {
    auto found = b.find(slot);
    if (found == b.end() || found->second.file != origin.file ||
        found->second.offset != origin.offset || found->second.length != origin.length) {
      return false;
    }
  }
  return true;
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("records");
  static const std::string copy = input.sibling("records.again");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& path = input.write(bytes);
  std::unordered_map<int32_t, DocumentOrigin> origins;
  try {
    origins = readDocumentOriginFile(path);
  } catch (const FatalError& error) {
    fuzzCheck(error.stream() == ConsoleStream::kStderr && error.status() == 1 &&
                  error.message() == "Error: bad document origin file '" + path + "'\n",
              "the only failure is the refusal of a bad origin file");
    return 0;
  }
  DocumentOrigins written;
  for (const auto& [slot, origin] : origins) {
    fuzzCheck(slot >= 0 && slot < DocumentIndex::kDocumentSlots, "an origin has a slot");
    fuzzCheck(origin.offset <= INT64_MAX && origin.length <= INT64_MAX,
              "offsets and lengths are not negative");
    written.add(slot, origin.file, origin.offset, origin.length);
  }
  written.write(copy);
  fuzzCheck(sameOrigins(readDocumentOriginFile(copy), origins),
            "the origins written back read back the same");
  return 0;
}
