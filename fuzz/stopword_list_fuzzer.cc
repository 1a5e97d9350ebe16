// Fuzzes the stopword program's work and the loader of its output: the input
// is a stopword list of any bytes. buildStopwordTable must write a table of
// 397 lines that loadStopwordTable reads back into exactly the list's words,
// each in bucket stopwordHash(word) in list order, and every word must then
// be found by the table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "base/white_space.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "stopword/stopword_table_builder.h"
#include "test-support/test_support.h"
#include "text-analysis/stopword_table.h"
#include "text-analysis/token_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("stopwords.txt");
  static const std::string tablePath = input.sibling("hashed.dat");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<std::vector<std::string>> expected(kStopwordBuckets);
  size_t position = 0;
  while (position < bytes.size()) {
    while (position < bytes.size() && isWhiteSpace(bytes[position])) ++position;
    size_t start = position;
    while (position < bytes.size() && !isWhiteSpace(bytes[position])) ++position;
    if (position > start) {
      std::string word(bytes.substr(start, position - start));
      expected[static_cast<size_t>(stopwordHash(word))].push_back(word);
    }
  }

  try {
    buildStopwordTable(kStopwordBuckets, input.write(bytes), tablePath);
  } catch (const FatalError&) {
    fuzzCheck(false, "buildStopwordTable failed on readable files");
  }
  std::string written = readFile(tablePath);
  size_t lines = 0;
  for (char c : written) lines += c == '\n' ? 1 : 0;
  fuzzCheck(lines == static_cast<size_t>(kStopwordBuckets), "the table has one line per bucket");

  StopwordTable table = loadStopwordTable(tablePath);
  for (int i = 0; i < kStopwordBuckets; ++i) {
    TokenList& bucket = table.bucket(i);
    const std::vector<std::string>& words = expected[static_cast<size_t>(i)];
    fuzzCheck(bucket.size() == words.size(), "a bucket holds every word of its hash");
    bucket.rewind();
    for (const std::string& word : words) {
      fuzzCheck(*bucket.currentText() == word, "a bucket keeps the list order");
      fuzzCheck(bucket.currentType() == kStopwordEntryToken, "table entries have type 1");
      fuzzCheck(table.contains(word), "every listed word is found");
      bucket.next();
    }
  }
  return 0;
}
