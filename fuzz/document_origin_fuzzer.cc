// Fuzzes the reader of the document origin file (DIR/docs/records), which
// search reads into a DocumentOriginTable to show a record's text, with
// files of any bytes. The table lists each slot once, in ascending order,
// within the document index; finding a slot gives what the listing gives,
// and a slot it does not list gives nothing. The only failure allowed is the
// reader's refusal of a file not of its form (standard error, status 1). The
// origins written back read back the same.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-directory/document_origin_table.h"
#include "index-model/document_index.h"
#include "index-text/document_origin_file.h"

namespace toolchain {

namespace {

bool sameOrigin(const DocumentOrigin& a, const DocumentOrigin& b) {
  return a.file == b.file && a.offset == b.offset && a.length == b.length;
}

// The table's listing, checked against its lookups.
std::vector<std::pair<int32_t, DocumentOrigin>> listing(const DocumentOriginTable& table) {
  std::vector<std::pair<int32_t, DocumentOrigin>> listed;
  table.forEach([&](int32_t slot, const DocumentOrigin& origin) {
    fuzzCheck(slot >= 0 && slot < DocumentIndex::kDocumentSlots, "an origin has a slot");
    fuzzCheck(listed.empty() || slot > listed.back().first, "slots ascend, each listed once");
    const std::optional<DocumentOrigin> found = table.find(slot);
    fuzzCheck(found.has_value() && sameOrigin(*found, origin), "a listed slot is found");
    if (listed.empty() || slot > listed.back().first + 1) {
      fuzzCheck(!table.find(slot - 1).has_value(), "a slot not listed is not found");
    }
    listed.emplace_back(slot, origin);
  });
  fuzzCheck(!table.find(-1).has_value() && !table.find(DocumentIndex::kDocumentSlots).has_value(),
            "no slot outside the document index is found");
  return listed;
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("records");
  static const std::string copy = input.sibling("records.again");
  const std::string& path = input.write(data, size);
  std::vector<std::pair<int32_t, DocumentOrigin>> listed;
  try {
    listed = listing(DocumentOriginTable::read(path));
  } catch (const FatalError& error) {
    fuzzCheck(error.kind() == ErrorKind::kBadDocumentOriginFile && error.errorStatus().path == path,
              "the only failure is the refusal of a bad origin file");
    return 0;
  }
  DocumentOrigins written;
  for (const auto& [slot, origin] : listed) {
    fuzzCheck(origin.offset <= INT64_MAX && origin.length <= INT64_MAX,
              "offsets and lengths are not negative");
    written.add(slot, origin.file, origin.offset, origin.length);
  }
  written.write(copy);
  const std::vector<std::pair<int32_t, DocumentOrigin>> again =
      listing(DocumentOriginTable::read(copy));
  bool same = again.size() == listed.size();
  for (size_t i = 0; same && i < listed.size(); ++i) {
    same = again[i].first == listed[i].first && sameOrigin(again[i].second, listed[i].second);
  }
  fuzzCheck(same, "the origins written back read back the same");
  return 0;
}
