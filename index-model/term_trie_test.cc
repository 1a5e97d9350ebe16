/*
 * Checks the trie through its public calls: byte folding, numbering, posting offsets, counting
 * rules, failed lookups, piecewise descent and saturation. Small tries built by hand are compared
 * with worked-out numbers, while one test runs a large set of texts in three insertion orders
 * against a std::map. That model works because keyOf turns a text into a string of slots, whose
 * ordinary string order is the trie's preorder. Two tests also load a vocabulary file, to start
 * from numbers and counts that would be impractical to reach by insertion.
 */
#include "index-model/term_trie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "index-model/vocabulary_file.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

TEST(TermTrieTest, ChildIndexFoldsBytesIntoSlots) {
  struct SlotCase {
    unsigned char byte;
    int slot;
  };
  // Holds both ends of the digit and letter ranges, each byte with a slot of its own, and samples
  // of the catch-all slot, among them bytes that are negative as a signed char.
  static const SlotCase kCases[] = {
      {'0', 0},  {'9', 9},  {'a', 10}, {'z', 35}, {'-', 36},  {'.', 37},  {'_', 38},
      {' ', 39}, {'/', 39}, {'A', 41}, {'#', 41}, {'\t', 41}, {0x80, 41}, {0xff, 41},
  };
  for (const SlotCase& c : kCases) EXPECT_EQ(TermTrie::childIndex(c.byte), c.slot) << c.byte;
  for (int b = 0; b < 256; ++b) EXPECT_NE(TermTrie::childIndex(static_cast<unsigned char>(b)), 40);
}

TEST(TermTrieTest, NumbersInPreorderBySlot) {
  TermTrie trie;
  // The order is neither sorted nor grouped, so the numbering can't pass by following insertion.
  for (const char* text : {"b", "a-b", "ab", "a1", "a"}) EXPECT_TRUE(trie.insertTerm(text));
  EXPECT_EQ(trie.termCount(), 0);
  trie.numberTerms();
  EXPECT_EQ(trie.termCount(), 5);
  // Slot order is not byte order: after "a" come '1' (slot 1), 'b' (11) and '-' (36), although '-'
  // is the lowest of the three in ASCII.
  const std::vector<std::string> kOrder = {"a", "a1", "ab", "a-b", "b"};
  for (int id = 0; id < 5; ++id) {
    const TermRecord* record = trie.findTerm(kOrder[id]);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->termId, id);
    // Each term was inserted once, so the sum of the earlier occurrences equals the rank.
    EXPECT_EQ(record->postingOffset, id);
    EXPECT_EQ(trie.termText(id), kOrder[id]);
  }
  EXPECT_EQ(trie.termText(5), std::nullopt);
}

TEST(TermTrieTest, PostingOffsetsSumEarlierOccurrences) {
  TermTrie trie;
  // Gives a 3, b 2 and c 1 occurrences, hence the offsets 0, 3 and 3 + 2 = 5.
  for (const char* text : {"b", "a", "a", "a", "c", "b"}) trie.insertTerm(text);
  trie.numberTerms();
  EXPECT_EQ(trie.findTerm("a")->postingOffset, 0);
  EXPECT_EQ(trie.findTerm("b")->postingOffset, 3);
  EXPECT_EQ(trie.findTerm("c")->postingOffset, 5);
}

TEST(TermTrieTest, FoldedKeysShareOneRecordWithTheFirstSpelling) {
  struct KeyCase {
    const char* first;
    const char* second;
  };
  // The last pair shares two bytes and differs in spelling only at the third, so folding must also
  // hold while a tail is compared, not just at the root's link.
  static const KeyCase kCases[] = {{"a b", "a/b"}, {"X", "#"}, {"Z", "\xe9"}, {"x-Y", "x-!"}};
  for (const KeyCase& c : kCases) {
    // A fresh trie for each pair: "X" and "Z" fold to the same key, and a shared trie would add
    // their counts together.
    TermTrie trie;
    EXPECT_TRUE(trie.insertTerm(c.first));
    EXPECT_FALSE(trie.insertTerm(c.second));
    const TermRecord* record = trie.findTerm(c.second);
    ASSERT_NE(record, nullptr) << c.first;
    EXPECT_EQ(record->text, c.first);
    EXPECT_EQ(record->occurrences, 2);
  }
}

TEST(TermTrieTest, DocumentFrequencyComparesOnlyTheLatestDocument) {
  TermTrie trie;
  EXPECT_TRUE(trie.addOccurrence("t", 7, false));
  // After the first 7, the documents 7, 9, 7 bring documentFrequency to 1, 2 and 3: going back to
  // 7 counts again, because only the latest document is remembered.
  for (int document : {7, 9, 7}) EXPECT_FALSE(trie.addOccurrence("t", document, false));
  const TermRecord* record = trie.findTerm("t");
  EXPECT_EQ(record->occurrences, 4);
  EXPECT_EQ(record->documentFrequency, 3);
  EXPECT_EQ(record->lastDocument, 7);
}

TEST(TermTrieTest, UncountedOccurrencesOnlySetTheFlag) {
  TermTrie trie;
  EXPECT_TRUE(trie.addOccurrence("u", 5, true));
  // The pointer is kept across the later calls, which relies on records staying at their address.
  TermRecord* record = trie.findTerm("u");
  EXPECT_EQ(record->occurrences, 0);
  EXPECT_EQ(record->documentFrequency, 1);
  EXPECT_EQ(record->lastDocument, 5);
  EXPECT_TRUE(record->uncounted);

  // A counted occurrence in the same document leaves the flag set; only a
  // document change clears it.
  trie.addOccurrence("u", 5, false);
  EXPECT_EQ(record->occurrences, 1);
  EXPECT_TRUE(record->uncounted);
  trie.addOccurrence("u", 6, false);
  EXPECT_EQ(record->documentFrequency, 2);
  EXPECT_FALSE(record->uncounted);

  // An uncounted occurrence in a new document sets the flag again but leaves lastDocument at 6 and
  // both counts as they were.
  trie.addOccurrence("u", 8, true);
  EXPECT_EQ(record->occurrences, 2);
  EXPECT_EQ(record->documentFrequency, 2);
  EXPECT_EQ(record->lastDocument, 6);
  EXPECT_TRUE(record->uncounted);
}

TEST(TermTrieTest, AbsentTermsReportAbsence) {
  TermTrie empty;
  TermTrie trie;
  trie.insertTerm("ab");
  trie.numberTerms();
  for (const TermTrie* t : {&empty, &trie}) {
    // Against "ab" these fail in four ways: "a" stops inside the tail, "abc" runs past its end,
    // "b" has no link at the root, and "" reaches the root, which has no record.
    for (const char* text : {"a", "abc", "b", ""}) {
      EXPECT_EQ(t->findTerm(text), nullptr) << text;
      EXPECT_EQ(t->getTermId(text), -1);
      EXPECT_EQ(t->getOccurrences(text), -1);
      EXPECT_EQ(t->getDocumentFrequency(text), -1);
      EXPECT_EQ(t->getContextLength(text), -1);
      EXPECT_FALSE(t->isSelected(text));
    }
  }
  // 1 is the first number past the only term, so this checks the upper bound and the next line the
  // lower one.
  EXPECT_EQ(trie.termText(1), std::nullopt);
  EXPECT_EQ(trie.termText(-1), std::nullopt);
  EXPECT_FALSE(trie.setTermWeight(1, 2.0f));
  EXPECT_FALSE(trie.setContextLength(-1, 2));
  EXPECT_FALSE(trie.setSelected(7, true));
  EXPECT_EQ(trie.findTerm("ab")->weight, 0.0f);
}

TEST(TermTrieTest, PiecewiseDescentFindsWhatWholeKeysFind) {
  TermTrie trie;
  // "ab" splits the tail of "and/or" after its first byte and "a" puts a record on the node made
  // there, so the descents below cross from a node into a tail.
  for (const char* text : {"and/or", "ab", "a"}) trie.insertTerm(text);
  EXPECT_EQ(TermTrie().rootPosition(), TermTrie::kNoPosition);
  TermTrie::Position root = trie.rootPosition();
  TermTrie::Position a = trie.descend(root, "a");
  EXPECT_EQ(trie.recordAt(a), trie.findTerm("a"));
  EXPECT_EQ(trie.recordAt(root), nullptr);
  // A blank is the key character of '/', so "and" + " " + "or" is "and/or".
  TermTrie::Position andOr = trie.descend(trie.descend(trie.descend(root, "and"), " "), "or");
  EXPECT_EQ(trie.recordAt(andOr), trie.findTerm("and/or"));
  // "an" is a valid position inside the tail of "and/or", 2 bytes deep out of 6, but no key ends
  // there.
  EXPECT_EQ(trie.recordAt(trie.descend(root, "an")), nullptr);
  EXPECT_EQ(trie.descend(a, "x"), TermTrie::kNoPosition);
  // An empty piece must not turn a failed position back into a usable one.
  EXPECT_EQ(trie.descend(TermTrie::kNoPosition, ""), TermTrie::kNoPosition);
  EXPECT_EQ(trie.recordAt(TermTrie::kNoPosition), nullptr);
}

// The key of `text`: its bytes' slots.
std::string keyOf(std::string_view text) {
  std::string key;
  // Slots are at most 41, so each fits in a char without changing sign. A key that begins another
  // compares as smaller, just as a node's record comes before its children.
  for (unsigned char byte : text) key.push_back(static_cast<char>(TermTrie::childIndex(byte)));
  return key;
}

// Keys that end inside one another's tails, leave them at their first byte,
// their last, or past their end, that differ only in bytes of one key (a
// blank and '/', 'X' and '#'), the empty key, keys that fill a node with
// every slot, and a text longer than a text chunk.
std::vector<std::string> awkwardTexts() {
  std::vector<std::string> texts = {
      "information",  "info",         "informal", "inform", "in",     "i",     "",
      "a b",          "a/b",          "a/bc",     "aX",     "a#",     "a#y",   "ab",
      "informations", "informationz", "zz-top",   "zz.top", "zz_top", "zz top"};
  // The 256 texts fold to 41 keys, since slot 40 is never produced. The list below 'q' thus grows
  // through every class, and the other 215 insertions count on existing records.
  for (int b = 0; b < 256; ++b) texts.push_back(std::string("q") + static_cast<char>(b));
  texts.emplace_back(70000, 'x');
  // Shares all 70000 bytes with the text before it, so whichever of the two comes second, long
  // runs of nodes are made, spread over many node chunks.
  texts.push_back(std::string(70000, 'x') + "y");
  texts.emplace_back(69999, 'x');
  return texts;
}

// Against a plain model of the vocabulary (keys to first spellings, in key
// order), for the texts inserted in several orders: every key is found with
// its first spelling and counts, and found piece by piece cut anywhere; a
// prefix that is no key finds nothing; the numbering is the key order.
TEST(TermTrieTest, AgreesWithAMapOfKeysInEveryInsertionOrder) {
  const std::vector<std::string> texts = awkwardTexts();
  std::vector<std::vector<std::string>> orders = {texts, texts, texts};
  std::reverse(orders[1].begin(), orders[1].end());
  for (size_t i = 0; i < orders[2].size(); ++i) {
    // Swapping keeps every text exactly once, and the fixed multiplier gives the same order on
    // each run, so a failure can be repeated.
    std::swap(orders[2][i], orders[2][(i * 7919) % orders[2].size()]);
  }
  for (size_t o = 0; o < orders.size(); ++o) {
    TermTrie trie;
    std::map<std::string, std::pair<std::string, int32_t>> model;  // key -> text, count
    for (const std::string& text : orders[o]) {
      // try_emplace leaves an existing entry alone, so the model keeps the first spelling just as
      // the trie does, and isNew is what insertTerm should return.
      auto [at, isNew] = model.try_emplace(keyOf(text), text, 0);
      at->second.second += 1;
      EXPECT_EQ(trie.insertTerm(text), isNew) << o << " " << text.substr(0, 20);
    }
    ASSERT_EQ(trie.recordCount(), static_cast<int32_t>(model.size()));
    trie.numberTerms();
    int32_t id = 0;
    for (const auto& [key, entry] : model) {
      const std::string& text = entry.first;
      const TermRecord* record = trie.findTerm(text);
      ASSERT_NE(record, nullptr) << o << " " << text.substr(0, 20);
      EXPECT_EQ(record->text, text);
      EXPECT_EQ(record->occurrences, entry.second);
      // The map iterates in key order, so counting up from 0 gives the expected preorder rank.
      EXPECT_EQ(record->termId, id++) << text.substr(0, 20);
      // Short texts are cut at every place, both ends included, so empty pieces are tried too.
      // Long ones are cut every 9999 bytes, as each cut walks the whole text again.
      for (size_t cut = 0; cut <= text.size(); cut += text.size() > 100 ? 9999 : 1) {
        const TermTrie::Position half =
            trie.descend(trie.rootPosition(), std::string_view(text).substr(0, cut));
        EXPECT_EQ(trie.recordAt(trie.descend(half, std::string_view(text).substr(cut))), record)
            << o << " " << text.substr(0, 20) << " cut " << cut;
      }
      // Appends a byte of the highest slot and one of the lowest; the model decides whether the
      // result is a key.
      for (const std::string& longer : {text + "#", text + "0"}) {
        const bool isKey = model.contains(keyOf(longer));
        EXPECT_EQ(trie.findTerm(longer) != nullptr, isKey) << text.substr(0, 20);
        EXPECT_EQ(trie.recordAt(trie.descend(trie.rootPosition(), longer)) != nullptr, isKey);
      }
    }
    EXPECT_EQ(trie.findTerm("inf"), nullptr);
    EXPECT_EQ(trie.findTerm("informat"), nullptr);
    EXPECT_EQ(trie.findTerm("informationzz"), nullptr);
    EXPECT_EQ(trie.recordAt(trie.descend(trie.rootPosition(), "informat")), nullptr);
    // Three keys go on past "informat", so it is a place in the trie although no term ends there;
    // a further 'x' leads nowhere.
    EXPECT_NE(trie.descend(trie.rootPosition(), "informat"), TermTrie::kNoPosition);
    EXPECT_EQ(trie.descend(trie.rootPosition(), "informatx"), TermTrie::kNoPosition);
  }
}

TEST(TermTrieTest, RenumberingWithoutNewTermsTakesChangedCountsAndLoadedNumbers) {
  TermTrie trie;
  for (const char* text : {"b", "a", "c"}) trie.insertTerm(text);
  trie.numberTerms();
  // No key is added before the next numbering, so the order is reused while offsets and numbers
  // must still be computed anew: a has 5 and b 1, which puts b at 5 and c at 6.
  trie.findTerm("a")->occurrences = 5;
  trie.findTerm("c")->termId = 7;
  trie.numberTerms();
  EXPECT_EQ(trie.findTerm("b")->postingOffset, 5);
  EXPECT_EQ(trie.findTerm("c")->postingOffset, 6);
  EXPECT_EQ(trie.getTermId("c"), 2);
  // Numbers loaded from a file are replaced by the preorder ranks again.
  ScratchDir dir;
  // Names only c and a, with numbers against the preorder. b stays in the trie, as c's final rank
  // of 2 shows.
  writeFile(dir.file("vocabulary"), "c 0 1 0 1 0 0 0 0\na 1 1 0 1 0 0 0 0\n");
  VocabularyFile::read(dir.file("vocabulary"), trie);
  EXPECT_EQ(trie.termText(0), "c");
  trie.numberTerms();
  EXPECT_EQ(trie.termText(0), "a");
  EXPECT_EQ(trie.termText(2), "c");
}

TEST(TermTrieTest, EmptyTextIsTheRootRecordAndNumberedFirst) {
  TermTrie trie;
  trie.insertTerm("a");
  // Inserted after "a", yet it gets number 0: the empty key ends at the root, which is visited
  // before everything below it.
  EXPECT_TRUE(trie.insertTerm(""));
  trie.numberTerms();
  EXPECT_EQ(trie.getTermId(""), 0);
  EXPECT_EQ(trie.getTermId("a"), 1);
}

TEST(TermTrieTest, RenumberingStartsFromScratchAndKeepsFieldsOnTheirRecords) {
  TermTrie trie;
  trie.insertTerm("m");
  trie.insertTerm("n");
  trie.numberTerms();
  EXPECT_TRUE(trie.setTermWeight(1, 0.5f));
  EXPECT_TRUE(trie.setContextLength(1, 12));
  EXPECT_TRUE(trie.setSelected(1, true));

  trie.insertTerm("0");  // sorts before both in preorder
  // This 0 is only the default of a record not numbered yet; "m" still holds 0 as its rank.
  // termCount() likewise stays at 2 until the next numbering.
  EXPECT_EQ(trie.getTermId("0"), 0);
  EXPECT_EQ(trie.termCount(), 2);
  trie.numberTerms();
  EXPECT_EQ(trie.termCount(), 3);
  EXPECT_EQ(trie.getTermId("n"), 2);
  // "n" moved from number 1 to 2, and the fields set through number 1 must have stayed with the
  // term, not with the number.
  EXPECT_EQ(trie.termText(2), "n");
  EXPECT_EQ(trie.findTerm("n")->weight, 0.5f);
  EXPECT_EQ(trie.getContextLength("n"), 12);
  EXPECT_TRUE(trie.isSelected("n"));
}

// Both ways of counting an occurrence stop at the largest 32-bit count, which
// a loaded vocabulary can already hold.
TEST(TermTrieTest, OccurrenceCountsSaturateAtTheLargestCount) {
  ScratchDir dir;
  const std::string path = dir.file("vocabulary");
  // 2147483646 is one below the largest count, so the first round reaches the limit and the other
  // two must leave it there.
  writeFile(path,
            "inserted 0 2147483646 0 1 0 0 0 0\n"
            "added 1 2147483646 0 1 0 0 0 0\n");
  TermTrie trie;
  VocabularyFile::read(path, trie);
  for (int round = 0; round < 3; ++round) {
    trie.insertTerm("inserted");
    // A new document each round, so the branch that also updates the document fields runs while
    // the count is at its limit.
    trie.addOccurrence("added", round, false);
  }
  for (const char* text : {"inserted", "added"}) {
    ASSERT_NE(trie.findTerm(text), nullptr) << text;
    EXPECT_EQ(trie.findTerm(text)->occurrences, std::numeric_limits<int32_t>::max()) << text;
  }
}

}  // namespace

}  // namespace toolchain
