/*
 * Compares the catalog's answers with the same answers computed directly from the stemmer, the
 * trie and the stopword table. The first test completes a vocabulary and then asks for each token
 * twice, so that both the computing and the remembering path are covered. The second switches
 * stopword tables under one catalog to show that a remembered answer does not outlive its table
 * version.
 */
#include "index-passes/token_catalog.h"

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
  int32_t document;
};

// Tokens whose stems coincide ("cats", "cat"), whose stem is empty ("s"),
// that hold other bytes ("x-ray", "a b" and "a/b", one key), and one too
// long to be remembered.
const std::vector<Occurrence>& occurrences() {
  static const std::vector<Occurrence> kOccurrences = {
      {"cats", 1},       {"cat", 1},
      {"s", 1},          {"connected", 2},
      {"cat", 2},        {"x-ray", 2},
      {"cats", 3},       {"a b", 3},
      {"a/b", 3},        {std::string(80, 'q'), 3},
      {"s", 4},          {"cat", 4},
      {"connecting", 4}, {std::string(80, 'q'), 5},
  };
  return kOccurrences;
}

TEST(TokenCatalogTest, AnswersAsTheDirectComputations) {
  TermTrie vocabulary;
  TokenCatalog catalog;
  for (const Occurrence& o : occurrences()) {
    std::string stem = o.token;
    stemWord(stem);
    if (!stem.empty()) vocabulary.addOccurrence(stem, o.document, false);
  }
  // Gives "and" a continuation after a blank, which the last check of this test relies on. It must
  // precede the first factsOf call, because positions are remembered.
  vocabulary.insertTerm("and/or");
  vocabulary.numberTerms();
  // At 80 bytes this exceeds the 64-byte limit, so both rounds compute its answers directly.
  const std::string longToken(80, 'q');
  // Asked twice: the second answer comes from memory.
  for (const std::string token : {"cats", "cat", "connection", "x-ray", "a b", "dogs", "s", "",
                                  "and", "a", longToken.c_str()}) {
    std::string stem = token;
    stemWord(stem);
    const TermRecord* record = stem.empty() ? nullptr : vocabulary.findTerm(stem);
    TermTrie::Position afterBlank =
        vocabulary.descend(vocabulary.descend(vocabulary.rootPosition(), token), " ");
    for (int round = 0; round < 2; ++round) {
      TokenFacts facts = catalog.factsOf(token, vocabulary, {});
      EXPECT_EQ(facts.record, record) << token;
      EXPECT_EQ(facts.afterBlank, afterBlank) << token;
      EXPECT_FALSE(facts.stopword);
    }
  }
  // "dogs" was asked for above, and its stem must not have entered the vocabulary.
  EXPECT_EQ(vocabulary.findTerm("dog"), nullptr);
  // The loop would also pass if both sides gave kNoPosition; this requires a real position.
  EXPECT_NE(catalog.factsOf("and", vocabulary, {}).afterBlank, TermTrie::kNoPosition);
}

TEST(TokenCatalogTest, StopwordAnswersFollowTheTableVersion) {
  StopwordTable first;
  first.addEntry(stopwordHash("the"), "the");
  StopwordTable second;
  second.addEntry(stopwordHash("of"), "of");
  const StopwordCheck kFirst{&first, 1};
  const StopwordCheck kSecond{&second, 2};
  TermTrie vocabulary;
  TokenCatalog catalog;
  const std::string longToken(80, 't');
  struct StopwordCase {
    std::string token;
    StopwordCheck check;
    bool stopword;
  };
  // The order matters: "the" goes from true to false and "of" from false to true between versions
  // 1 and 2, so the stored flag has to be both cleared and set.
  const StopwordCase kCases[] = {
      {"the", kFirst, true},      {"of", kFirst, false}, {"the", kFirst, true},
      {"the", kSecond, false},    {"of", kSecond, true}, {"the", {}, false},
      {longToken, kFirst, false},
  };
  for (const StopwordCase& c : kCases) {
    EXPECT_EQ(catalog.factsOf(c.token, vocabulary, c.check).stopword, c.stopword) << c.token;
  }
}

}  // namespace

}  // namespace toolchain
