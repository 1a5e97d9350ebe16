// Fuzzes the vocabulary loader with files of any bytes. Loading must never
// fail for a readable file; the term numbers the file gives must lead back to
// their records; and once numbered, the vocabulary must survive a write and a
// reload unchanged (the nine-field file written from the reloaded trie is
// the same file), with no non-finite weight in any file written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-model/term_record.h"
#include "index-model/term_trie.h"
#include "index-model/vocabulary_file.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Checks that the last blank-separated field of every line of `content` is a
// finite number as the writers print it, and returns the number of lines.
size_t checkWeightColumn(const std::string& content) {
  size_t lines = 0;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    fuzzCheck(end != std::string::npos, "every written line ends with a newline");
    std::string_view line(content.data() + start, end - start);
    size_t blank = line.rfind(' ');
    fuzzCheck(blank != std::string_view::npos, "a written line has a weight field");
    std::string_view weight = line.substr(blank + 1);
    fuzzCheck(!weight.empty(), "the weight field is not empty");
    for (char c : weight) {
      bool numeric = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e';
      fuzzCheck(numeric, "a written weight is a finite number");
    }
    ++lines;
    start = end + 1;
  }
  return lines;
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("vocabulary");
  static const std::string firstCopy = input.sibling("vocabulary.1");
  static const std::string secondCopy = input.sibling("vocabulary.2");
  static const std::string weights = input.sibling("weights");

  TermTrie trie;
  try {
    VocabularyFile::read(input.write(data, size), trie);
  } catch (const FatalError&) {
    fuzzCheck(false, "reading failed on a readable file");
  }
  fuzzCheck(trie.termCount() == 0, "loading leaves termCount at 0");
  for (int32_t id = -1; id < 64; ++id) {
    const TermRecord* record = trie.recordById(id);
    if (record == nullptr) continue;
    fuzzCheck(record->termId == id, "a record found by number carries that number");
    fuzzCheck(trie.findTerm(record->text) == record, "a record found by number has its key");
    fuzzCheck(trie.getTermId(record->text) == id, "getTermId agrees with the record");
  }

  trie.numberTerms();
  VocabularyFile::write(trie, firstCopy);
  const int32_t terms = trie.termCount();
  for (int32_t id = 0; id < terms; ++id) {
    fuzzCheck(trie.termText(id).has_value(), "every number below termCount has a term");
  }
  std::string first = readFile(firstCopy);
  fuzzCheck(checkWeightColumn(first) == static_cast<size_t>(terms),
            "the vocabulary file has one line per term");

  TermTrie reloaded;
  VocabularyFile::read(firstCopy, reloaded);
  reloaded.numberTerms();
  VocabularyFile::write(reloaded, secondCopy);
  fuzzCheck(readFile(secondCopy) == first, "a written vocabulary reloads unchanged");
  fuzzCheck(reloaded.termCount() == terms, "the reloaded vocabulary has the same terms");

  VocabularyFile::writeTermWeights(trie, weights);
  fuzzCheck(checkWeightColumn(readFile(weights)) == static_cast<size_t>(terms),
            "the term weight file has one line per term");
  return 0;
}
