// Fuzzes the loader of the hashed stopword file ("hashed.dat") with files of
// any bytes, as a user might make them by hand. Loading must never fail for a
// readable file; every entry is a non-empty blank-free word of type 1; and
// a text is found exactly when the bucket its hash names holds it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("hashed.dat");
  const std::string& path = input.write(data, size);

  StopwordTable table;
  try {
    table = loadStopwordTable(path);
  } catch (const FatalError&) {
    fuzzCheck(false, "loadStopwordTable failed on a readable file");
  }

  std::vector<std::unordered_set<std::string>> buckets(kStopwordBuckets);
  std::vector<std::string> entries;
  for (int i = 0; i < kStopwordBuckets; ++i) {
    TokenList& bucket = table.bucket(i);
    if (bucket.isEmpty()) continue;
    bucket.rewind();
    do {
      const std::string& text = *bucket.currentText();
      fuzzCheck(bucket.currentType() == kStopwordEntryToken, "table entries have type 1");
      fuzzCheck(!text.empty(), "table entries are not empty");
      fuzzCheck(text.find(' ') == std::string::npos, "table entries hold no blank");
      buckets[static_cast<size_t>(i)].insert(text);
      entries.push_back(text);
    } while (bucket.next());
  }
  for (const std::string& text : entries) {
    bool filedUnderItsHash = buckets[static_cast<size_t>(stopwordHash(text))].count(text) > 0;
    fuzzCheck(table.contains(text) == filedUnderItsHash,
              "a text is found exactly when its own bucket holds it");
  }
  return 0;
}
