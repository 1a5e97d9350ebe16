#include "index-passes/stem_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index-model/term_trie.h"
#include "text-analysis/porter_stemmer.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

namespace {

struct Occurrence {
  std::string token;
  uint64_t document;
};

// Tokens whose stems coincide ("cats", "cat"), whose stem is empty ("s"),
// that hold other bytes ("x-ray", "a/b", "x_1"), and one too long to be
// remembered.
const std::vector<Occurrence>& occurrences() {
  static const std::vector<Occurrence> kOccurrences = {
      {"cats", 1},       {"cat", 1},  {"s", 1},   {"connected", 2},          {"cat", 2},
      {"x-ray", 2},      {"cats", 3}, {"a/b", 3}, {std::string(80, 'q'), 3}, {"s", 4},
      {"cat", 4},        {"x_1", 4},  {"a/b", 4}, {std::string(80, 'q'), 5}, {"connecting", 5},
      {"connection", 5}, {"cats", 5},
  };
  return kOccurrences;
}

// The vocabulary of counting every stem one token at a time.
void expectCountedLikeEachStem(TermTrie& counted) {
  TermTrie expected;
  for (const Occurrence& o : occurrences()) {
    std::string stem = o.token;
    stemWord(stem);
    if (!stem.empty()) expected.addOccurrence(stem, static_cast<int32_t>(o.document), false);
  }
  expected.numberTerms();
  counted.numberTerms();
  ASSERT_EQ(counted.termCount(), expected.termCount());
  for (int32_t id = 0; id < expected.termCount(); ++id) {
    const TermRecord* want = expected.recordById(id);
    const TermRecord* got = counted.recordById(id);
    EXPECT_EQ(got->text, want->text);
    EXPECT_EQ(got->occurrences, want->occurrences) << want->text;
    EXPECT_EQ(got->documentFrequency, want->documentFrequency) << want->text;
    EXPECT_FALSE(got->uncounted);
  }
}

TEST(StemCounterTest, CountsLikeAddingEachStemWhateverCounterSeesADocument) {
  // All documents in one counter, and the documents shared out among three
  // counters as workers would see them.
  for (size_t counters : {size_t{1}, size_t{3}}) {
    std::vector<StemCounter> workers(counters);
    for (const Occurrence& o : occurrences()) {
      workers[o.document % counters].countToken(o.token, true, nullptr, 0, o.document);
    }
    for (StemCounter& worker : workers) worker.sortStems();
    TermTrie counted;
    StemCounter::addAllTo(workers, counted);
    expectCountedLikeEachStem(counted);
    EXPECT_EQ(counted.findTerm("cat")->occurrences, 6);
    EXPECT_EQ(counted.findTerm("cat")->documentFrequency, 5);
    EXPECT_EQ(counted.findTerm("connect")->documentFrequency, 2);
  }
}

TEST(StemCounterTest, RemovesRemovableStopwordsOfTheTableVersionGiven) {
  StopwordTable first;
  first.addEntry(stopwordHash("the"), "the");
  StopwordTable second;
  second.addEntry(stopwordHash("of"), "of");
  std::vector<StemCounter> workers(1);
  StemCounter& counter = workers[0];
  struct StopwordCase {
    std::string token;
    bool removable;
    const StopwordTable* table;
    uint32_t version;
  };
  // Counted: "of" under the first table, "the" under the second and without
  // a table, "the" as a kind removal never looks at; "of" (second table)
  // and "the" (first table) are removed.
  const StopwordCase kCases[] = {
      {"the", true, &first, 1},  {"of", true, &first, 1},
      {"the", true, &first, 1},  {"the", true, &second, 2},
      {"of", true, &second, 2},  {"the", true, nullptr, 0},
      {"the", false, &first, 1}, {std::string(80, 't'), true, &first, 1},
  };
  for (const StopwordCase& c : kCases)
    counter.countToken(c.token, c.removable, c.table, c.version, 1);
  counter.sortStems();
  TermTrie counted;
  StemCounter::addAllTo(workers, counted);
  EXPECT_EQ(counted.findTerm("the")->occurrences, 3);
  EXPECT_EQ(counted.findTerm("of")->occurrences, 1);
  EXPECT_EQ(counted.findTerm("the")->documentFrequency, 1);
  EXPECT_EQ(counted.recordCount(), 3);
}

}  // namespace

}  // namespace toolchain
