/*
 * Checks the Porter stemmer against fixed tables of words, and checks that StemCache gives the
 * same answers as calling stemWord directly. One table of words, with the expected stem and return
 * value, drives both the direct test and the cache test, so a new row is tried on both paths.
 * Stemming rewrites its argument in place, so the loops work on a copy and keep the table's word
 * for the failure message. The list tests also check where the cursor is left.
 */
#include "text-analysis/porter_stemmer.h"

#include <gtest/gtest.h>

#include <string>

#include "text-analysis/stem_cache.h"

namespace toolchain {

namespace {

// A row expects both results of stemWord: the text left in the word and the return value. The text
// matters even when the return value is false, as "RUNS-Fast" must become "runs-Fast".
struct StemCase {
  const char* word;
  const char* stem;
  bool allLetters;
};

const StemCase kStemCases[] = {
    // The classic examples.
    {"caresses", "caress", true},
    {"ponies", "poni", true},
    {"cats", "cat", true},
    {"agreed", "agre", true},
    {"plastered", "plaster", true},
    {"bled", "bled", true},
    {"motoring", "motor", true},
    {"sing", "sing", true},
    {"conflated", "conflat", true},
    {"hopping", "hop", true},
    {"filing", "file", true},
    {"falling", "fall", true},
    {"sized", "size", true},
    {"relational", "relat", true},
    {"generalizations", "gener", true},
    {"operator", "oper", true},
    {"hopeful", "hope", true},
    {"goodness", "good", true},
    {"adoption", "adopt", true},
    {"rational", "ration", true},
    {"happy", "happi", true},
    {"sky", "sky", true},
    {"playing", "plai", true},
    {"play", "plai", true},
    {"copying", "copi", true},
    {"is", "i", true},
    {"connected", "connect", true},
    {"connecting", "connect", true},
    {"connection", "connect", true},
    // Where these rule lists differ from the published algorithm.
    {"feed", "fe", true},
    {"settlement", "settlem", true},
    {"emotion", "emotion", true},
    {"conditional", "condition", true},
    {"controlling", "controll", true},
    {"trekking", "trekk", true},
    {"hopefulness", "hopeful", true},
    // Upper case is folded as the word is checked.
    {"Caresses", "caress", true},
    // Words with other bytes: lower-cased up to the first such byte only.
    {"x-ray", "x-ray", false},
    {"1999", "1999", false},
    {"and/or", "and/or", false},
    {"__init__", "__init__", false},
    {"new york", "new york", false},
    {"RUNS-Fast", "runs-Fast", false},
    {"caf\xe9s", "caf\xe9s", false},
    // The shortest words.
    {"", "", true},
    {"s", "", true},
    {"y", "y", true},
};

TEST(PorterStemmerTest, StemsWordsByTheRuleLists) {
  for (const StemCase& c : kStemCases) {
    std::string word = c.word;
    EXPECT_EQ(stemWord(word), c.allLetters) << c.word;
    EXPECT_EQ(word, c.stem) << c.word;
  }
}

struct MeasureCase {
  const char* stem;
  int measure;
  bool endsCvc;
};

// A y is a consonant at the start or after a vowel, and a vowel after a consonant. So "syt" ends
// consonant, vowel, consonant, while "sayt" ends vowel, consonant, consonant. "hox", "snow" and
// "tay" have the right shape, but a final x, w or y rules them out.
const MeasureCase kMeasureCases[] = {
    {"", 0, false},        {"tr", 0, false},      {"tree", 0, false}, {"by", 0, false},
    {"y", 0, false},       {"trouble", 1, false}, {"oats", 1, false}, {"ivy", 1, false},
    {"troubles", 2, true}, {"orrery", 2, false},  {"hop", 1, true},   {"fil", 1, true},
    {"hox", 1, false},     {"snow", 1, false},    {"tay", 1, false},  {"ayt", 1, false},
    {"sayt", 1, false},    {"syt", 1, true},
};

TEST(PorterStemmerTest, MeasureAndCvcFollowTheirDefinitions) {
  for (const MeasureCase& c : kMeasureCases) {
    EXPECT_EQ(measure(c.stem), c.measure) << c.stem;
    EXPECT_EQ(endsCvc(c.stem), c.endsCvc) << c.stem;
    // At measure 1 exactly one of the two rules holds: shouldAddE for "hop", shouldDropE for
    // "oats". At another measure, such as 2 for "troubles", both must be false.
    EXPECT_EQ(shouldAddE(c.stem), c.measure == 1 && c.endsCvc) << c.stem;
    EXPECT_EQ(shouldDropE(c.stem), c.measure == 1 && !c.endsCvc) << c.stem;
  }
  EXPECT_FALSE(hasVowel(""));
  EXPECT_FALSE(hasVowel("y"));
  EXPECT_TRUE(hasVowel("sky"));
  EXPECT_TRUE(hasVowel("a"));
  EXPECT_FALSE(hasVowel("bcd"));
}

TEST(PorterStemmerTest, StemTokenListStemsEveryTokenAndEndsOnLast) {
  TokenList list;
  stemTokenList(list);
  EXPECT_TRUE(list.isEmpty());
  list.append(kWordToken, "cats", 1.0f);
  list.append(kCompoundToken, "x-rays", 1.0f);
  list.append(kStopwordEntryToken, "ponies", 1.0f);
  // Puts the cursor on the last token, so the test fails if stemming starts at the cursor instead
  // of at the first token.
  list.next();
  list.next();
  stemTokenList(list);
  EXPECT_EQ(*list.currentText(), "poni");
  EXPECT_FALSE(list.next());
  list.rewind();
  EXPECT_EQ(*list.currentText(), "cat");
  list.next();
  EXPECT_EQ(*list.currentText(), "x-rays");
}

TEST(StemCacheTest, AgreesWithStemWordOnMissesAndHits) {
  StemCache cache;
  // Round 0 misses and fills the cache with the letter-only words; round 1 gets those back as
  // hits. Words with another byte bypass the cache in both rounds.
  for (int round = 0; round < 2; ++round) {
    for (const StemCase& c : kStemCases) {
      std::string word = c.word;
      EXPECT_EQ(cache.stem(word), c.allLetters) << c.word << " round " << round;
      EXPECT_EQ(word, c.stem) << c.word << " round " << round;
    }
  }
  // Words too long to remember are still stemmed.
  std::string longWord = std::string(StemCache::kMaxCachedWordBytes, 'k') + "ations";
  std::string expected = longWord;
  stemWord(expected);
  // The word has 24 + 6 = 30 bytes, over the limit of 24, so the count must not move.
  size_t held = cache.size();
  EXPECT_TRUE(cache.stem(longWord));
  EXPECT_EQ(longWord, expected);
  EXPECT_EQ(cache.size(), held);

  TokenList list;
  list.append(kWordToken, "Motoring", 1.0f);
  list.append(kWordToken, "2nd", 1.0f);
  stemTokenList(list, cache);
  EXPECT_FALSE(list.next());
  list.rewind();
  EXPECT_EQ(*list.currentText(), "motor");
  list.next();
  EXPECT_EQ(*list.currentText(), "2nd");
}

TEST(StemCacheTest, StopsRememberingAtItsCapacity) {
  StemCache cache;
  // Distinct letter words "baaaa".."b<base-26 digits>": more than the cache
  // holds.
  const size_t kWords = StemCache::kMaxCachedWords + 100;
  std::string last;
  for (size_t i = 0; i < kWords; ++i) {
    std::string word = "b";
    // Writes i as five base-26 digits, lowest first: 27 gives "bbaaa" and the word "bbbaaaing".
    // Five digits tell apart 26^5 = 11881376 values, far more than kWords, so no word repeats.
    for (size_t n = i, digit = 0; digit < 5; ++digit, n /= 26) {
      word += static_cast<char>('a' + n % 26);
    }
    word += "ing";
    std::string expected = word;
    stemWord(expected);
    ASSERT_TRUE(cache.stem(word));
    ASSERT_EQ(word, expected);
  }
  // The last 100 words found the cache full: they were stemmed correctly but not added.
  EXPECT_EQ(cache.size(), StemCache::kMaxCachedWords);
}

}  // namespace

}  // namespace toolchain
