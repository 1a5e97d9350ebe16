/*
 * Adds the term counts of shards into one vocabulary, either straight from a trie in memory or
 * through a file that one run writes and another reads. Both ways end in addCounts, which finds or
 * creates the record and sums into it.
 */
#include "index-build/shard_term_counts.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/record_file.h"

namespace toolchain {

namespace {

int32_t saturatedSum(int64_t a, int64_t b) {
  // Added in 64 bits, then clamped: 2147483647 plus 1 stays 2147483647 instead of wrapping
  // negative.
  return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void addCounts(TermTrie& collection, std::string_view text, int64_t occurrences,
               int64_t documentFrequency) {
  TermRecord* record = collection.findTerm(text);
  if (record == nullptr) {
    collection.insertTerm(text);
    record = collection.findTerm(text);
    // Zeroed whatever insertTerm set, so the sums below hold only the counts passed in.
    record->occurrences = 0;
    record->documentFrequency = 0;
  }
  record->occurrences = saturatedSum(record->occurrences, occurrences);
  record->documentFrequency = saturatedSum(record->documentFrequency, documentFrequency);
}

}  // namespace

void addTermCounts(const TermTrie& shard, TermTrie& collection) {
  for (int32_t termId = 0; termId < shard.termCount(); ++termId) {
    const TermRecord* record = shard.recordById(termId);
    addCounts(collection, record->text, record->occurrences, record->documentFrequency);
  }
}

void writeTermCounts(const TermTrie& trie, const std::string& path) {
  std::string text;
  for (int32_t termId = 0; termId < trie.termCount(); ++termId) {
    const TermRecord* record = trie.recordById(termId);
    // readTermCounts takes the numbers by position, so this order must match its numbers[0] and
    // numbers[1].
    appendRecord(text, {record->occurrences, record->documentFrequency}, record->text);
  }
  writeFileOrFail(path, text);
}

void readTermCounts(const std::string& path, TermTrie& collection) {
  RecordReader reader(path);
  if (!reader.isOpen()) failWith({.kind = ErrorKind::kInputFileFailed, .path = path});
  std::vector<int64_t> numbers;
  std::string_view text;
  while (reader.next(2, numbers, text)) addCounts(collection, text, numbers[0], numbers[1]);
  // Asked only after the loop, so counts read before a malformed record are already in the
  // collection.
  if (reader.malformed()) failWith({.kind = ErrorKind::kBadTermCountFile, .path = path});
}

}  // namespace toolchain
