// StemCounter is one worker's share of pass 1: it counts the stems of the
// tokens it is given, per stem the occurrences and the number of documents
// they came from, without touching the vocabulary, so several workers can
// count different documents at the same time. After the pass the counts of
// all workers are added into the vocabulary (addAllTo). Occurrence counts and
// document counts are sums, so the vocabulary ends up the same whichever
// worker counted which document.
//
// It remembers what each distinct token text stems to and whether it is a
// stopword of a given table version, so each distinct word is stemmed and
// looked up once per worker. Memory is bounded by the distinct texts and
// stems met: texts longer than kMaxRememberedBytes and texts beyond the
// first kMaxRememberedTexts are stemmed at every occurrence instead.
#ifndef INDEX_BUILDER_STEM_COUNTER_H_
#define INDEX_BUILDER_STEM_COUNTER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text_hash.h"
#include "index-model/term_trie.h"
#include "index-passes/document_record.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

class StemCounter {
 public:
  static constexpr size_t kMaxRememberedTexts = size_t{1} << 20;
  static constexpr size_t kMaxRememberedBytes = 64;

  StemCounter() = default;
  StemCounter(const StemCounter&) = delete;
  StemCounter& operator=(const StemCounter&) = delete;

  // Counts one token of the document numbered `document` (any number that
  // tells this worker's documents apart): unless `removable` (the token's
  // type is one stopword removal looks at) and `stopwords` (version
  // `stopwordVersion`, may be null) holds the text, its stem gains one
  // occurrence and, at the first occurrence in this document, one document.
  // An empty stem counts nowhere.
  // When `record` is not null every token, stopword or not, is also added
  // to it: a text gets a number at its first token of `document`, found in
  // the same lookup as its stem.
  void countToken(std::string_view token, bool removable, const StopwordTable* stopwords,
                  uint32_t stopwordVersion, uint64_t document, DocumentRecord* record = nullptr);

  // Puts the counted stems in key order, the order in which the vocabulary
  // numbers its terms, ready for addAllTo, and releases the memory of
  // counting: the counter takes no more tokens afterwards. Stems met only as
  // the stems of stopwords are dropped.
  void sortStems();

  // Adds the counts of every stem of all `counters` (each sorted) to
  // `vocabulary`, key by key in key order, creating the terms that are new
  // there: occurrences add up (saturating at the 32-bit maximum), and so do
  // document frequencies. Stems are made of the bytes a-z, 0-9, '_', '/' and
  // '-' only, each its own key byte, so equal keys are equal texts and the
  // term texts do not depend on which counter met a stem first.
  static void addAllTo(const std::vector<StemCounter>& counters, TermTrie& vocabulary);

  // Number of distinct stems counted.
  size_t stemCount() const { return stems_.size(); }

 private:
  struct StemCount {
    std::string_view text;  // key of stem_index_
    int64_t occurrences = 0;
    int32_t documents = 0;
    uint64_t lastDocument = 0;
    bool counted = false;
  };
  struct TextFacts {
    int32_t stem = -1;  // index into stems_, -1 for an empty stem
    uint32_t stopwordVersion = 0;
    uint64_t recordDocument = kNoDocument;  // the document of recordNumber
    uint32_t recordNumber = 0;              // the text's number in its record
    bool stopword = false;
  };
  static constexpr uint64_t kNoDocument = ~uint64_t{0};

  // The index of `stem` in stems_, created when new.
  int32_t stemIndex(const std::string& stem);
  void countStem(int32_t stem, uint64_t document);

  // The remembered texts: open addressing over slots_ (a power of two, at
  // most half full) by fingerprint, the texts' bytes one after the other in
  // text_bytes_.
  struct TextSlot {
    uint64_t fingerprint = 0;
    uint32_t offset = 0;  // in text_bytes_ (at most kMaxRememberedTexts texts)
    uint8_t length = kFreeSlot;
    TextFacts facts;
  };
  static constexpr uint8_t kFreeSlot = 0xff;
  static constexpr size_t kFirstSlots = 1024;
  static_assert(kMaxRememberedBytes < kFreeSlot, "a slot keeps the length in one byte");
  static_assert(kMaxRememberedBytes * kMaxRememberedTexts < (size_t{1} << 32),
                "a slot keeps the offset in 32 bits");
  // The slot of `token` (fingerprint `fingerprint`, at most
  // kMaxRememberedBytes long), or the free slot where it would go.
  TextSlot* findText(std::string_view token, uint64_t fingerprint);
  // Puts `token` with `facts` into the free slot `slot` (from findText),
  // growing the table first when it is half full; returns its slot.
  TextSlot* addText(TextSlot* slot, std::string_view token, uint64_t fingerprint,
                    const TextFacts& facts);

  std::vector<TextSlot> slots_;
  std::string text_bytes_;
  size_t text_count_ = 0;
  std::unordered_map<std::string, int32_t, TextHash, std::equal_to<>> stem_index_;
  std::deque<StemCount> stems_;
  // Set by sortStems: the stems in key order, their texts one after the
  // other in sorted_text_.
  struct SortedStem {
    size_t offset;
    size_t length;
    int64_t occurrences;
    int32_t documents;
  };
  std::vector<SortedStem> sorted_;
  std::string sorted_text_;
  std::string_view sortedText(const SortedStem& stem) const {
    return std::string_view(sorted_text_).substr(stem.offset, stem.length);
  }
  std::string scratch_;
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_STEM_COUNTER_H_
