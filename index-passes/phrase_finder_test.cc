#include "index-passes/phrase_finder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "index-model/term_trie.h"
#include "index-passes/document_tokens.h"
#include "index-passes/token_catalog.h"
#include "text-analysis/token_list.h"

namespace toolchain {

namespace {

using TokenDump = std::vector<std::pair<int, std::string>>;

// The window algorithm as a plain walk with the list's cursor: build each
// window's text, look it up, append it when known.
void appendPhrasesByWindowText(TokenList& list, const TermTrie& vocabulary) {
  if (list.isEmpty()) return;
  for (int n = PhraseFinder::kSmallestWindow; n <= PhraseFinder::kLargestWindow; ++n) {
    list.rewind();
    for (;;) {
      std::string window;
      bool endReached = false;
      int taken = 0;
      for (int k = 1; k <= n; ++k) {
        window += *list.currentText();
        window += ' ';
        ++taken;
        if (!list.next()) {
          endReached = true;
          break;
        }
      }
      if (!endReached) {
        for (int k = 0; k < taken; ++k) list.previous();
      }
      window.pop_back();
      if (vocabulary.getTermId(window) != -1) list.append(kDocumentPhraseToken, window, 1.0f);
      if (endReached) break;
      list.next();
    }
  }
}

TokenList makeList(const std::vector<std::string>& texts) {
  TokenList list;
  for (const std::string& text : texts) list.append(kWordToken, text, 1.0f);
  return list;
}

TokenDump dump(TokenList& list) {
  TokenDump out;
  if (list.isEmpty()) return out;
  list.rewind();
  do {
    out.emplace_back(list.currentType(), *list.currentText());
  } while (list.next());
  return out;
}

std::unique_ptr<TermTrie> makeVocabulary(const std::vector<std::string>& terms) {
  auto vocabulary = std::make_unique<TermTrie>();
  for (const std::string& term : terms) vocabulary->insertTerm(term);
  vocabulary->numberTerms();
  return vocabulary;
}

// The tokens of `tokens`, phrase tokens with type 11 and the others with
// type 2, as a list dump.
TokenDump dump(const DocumentTokens& tokens) {
  TokenDump out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    out.emplace_back(tokens.isPhrase(i) ? kDocumentPhraseToken : kWordToken,
                     std::string(tokens.text(i)));
  }
  return out;
}

// Runs `finder` on `texts` with a fresh catalog, and then once more with
// the catalog the first run filled, checking that both agree.
TokenDump withFinder(const std::vector<std::string>& texts, TermTrie& vocabulary,
                     PhraseFinder& finder) {
  TokenCatalog catalog;
  auto fill = [&](DocumentTokens& tokens) {
    for (const std::string& text : texts) {
      bool isNew = false;
      const uint32_t number = tokens.appendScanned(text, isNew);
      if (isNew) tokens.setFacts(number, catalog.factsOf(text, vocabulary, {}));
    }
  };
  DocumentTokens tokens;
  fill(tokens);
  finder.appendPhrases(tokens, vocabulary, catalog);
  DocumentTokens again;
  fill(again);
  finder.appendPhrases(again, vocabulary, catalog);
  TokenDump result = dump(tokens);
  EXPECT_EQ(dump(again), result);
  return result;
}

TokenDump withWindowTexts(const std::vector<std::string>& texts, const TermTrie& vocabulary) {
  TokenList list = makeList(texts);
  appendPhrasesByWindowText(list, vocabulary);
  return dump(list);
}

TEST(PhraseFinderTest, AppendsKnownWindowsAsTheListGrows) {
  // Only "beta gamma" is known. Size 2 finds it once; every larger size
  // meets the appended phrase token at the end of the list and looks up
  // "beta gamma beta gamma" (unknown) as its last window.
  std::unique_ptr<TermTrie> vocabulary = makeVocabulary({"beta gamma", "alpha"});
  PhraseFinder finder;
  TokenDump phrases = withFinder({"alpha", "beta", "gamma"}, *vocabulary, finder);
  TokenDump expected = {{kWordToken, "alpha"},
                        {kWordToken, "beta"},
                        {kWordToken, "gamma"},
                        {kDocumentPhraseToken, "beta gamma"}};
  EXPECT_EQ(phrases, expected);
}

TEST(PhraseFinderTest, OneTokenListLooksUpTheTokenItself) {
  // The first window of size 2 holds the only token: a known term comes
  // back as a phrase token; sizes 3 to 8 then look up "x x".
  PhraseFinder finder;
  TokenDump once = withFinder({"x"}, *makeVocabulary({"x"}), finder);
  EXPECT_EQ(once, (TokenDump{{kWordToken, "x"}, {kDocumentPhraseToken, "x"}}));
  TokenDump twice = withFinder({"x"}, *makeVocabulary({"x", "x x"}), finder);
  EXPECT_EQ(
      twice,
      (TokenDump{{kWordToken, "x"}, {kDocumentPhraseToken, "x"}, {kDocumentPhraseToken, "x x"}}));
  EXPECT_TRUE(withFinder({}, *makeVocabulary({"x"}), finder).empty());
}

TEST(PhraseFinderTest, SlashTermsMatchBlankJoinedWindows) {
  // "and/or" is the key of "and or"; the phrase keeps the window's text.
  PhraseFinder finder;
  TokenDump phrases =
      withFinder({"this", "and", "or", "that"}, *makeVocabulary({"and/or"}), finder);
  EXPECT_EQ(phrases.back(), (std::pair<int, std::string>{kDocumentPhraseToken, "and or"}));
  EXPECT_EQ(phrases.size(), 5u);
}

TEST(PhraseFinderTest, GivesExactlyTheTokensOfTheWindowTextWalk) {
  struct PhraseCase {
    std::vector<std::string> vocabulary;
    std::vector<std::string> tokens;
  };
  static const PhraseCase kCases[] = {
      {{"beta gamma"}, {"alpha", "beta", "gamma"}},
      {{"x"}, {"x"}},
      {{"x x", "x"}, {"x"}},
      {{"and/or", "and", "or/and"}, {"and", "or", "and", "or", "and"}},
      {{"and/or"}, {"and/or", "and", "or"}},
      // Phrases of phrases: every size keeps finding windows of repeats.
      {{"a/a", "a/a/a", "a/a/a/a", "a", "a a a a a a a a"}, {"a", "a", "a"}},
      {{"a a", "a/a/a/a/a/a/a/a"}, {"a", "a", "a", "a", "a", "a", "a", "a", "a"}},
      // A window that is the whole short list, for sizes above its length.
      {{"p q r"}, {"p", "q", "r"}},
      // Keys that are prefixes of longer keys, and a blank inside a term.
      {{"ab c", "ab cd", "ab/c/d"}, {"ab", "c", "d", "ab", "cd"}},
      // Upper-case and other bytes fold into one key character.
      {{"#/b"}, {"X", "b", "Y", "b"}},
      {{"x"}, {"y", "x"}},
      {{}, {"a", "b"}},
  };
  PhraseFinder finder;
  for (const PhraseCase& c : kCases) {
    std::unique_ptr<TermTrie> vocabulary = makeVocabulary(c.vocabulary);
    EXPECT_EQ(withFinder(c.tokens, *vocabulary, finder), withWindowTexts(c.tokens, *vocabulary))
        << c.tokens.size() << " tokens, first " << c.tokens[0];
  }
}

TEST(PhraseFinderTest, GivesExactlyTheTokensOfTheWindowTextWalkOnRandomLists) {
  static const char* const kWords[] = {"a", "b", "ab", "a/b", "b/a", "c"};
  static const char* const kTerms[] = {"a/b", "b/a",   "a/b/a", "ab/c",
                                       "a/a", "c/c/c", "b",     "a/b/c/a"};
  std::mt19937 random(20240611);
  PhraseFinder finder;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> terms;
    for (const char* term : kTerms) {
      if (random() % 2 == 0) terms.emplace_back(term);
    }
    std::vector<std::string> tokens(1 + random() % 12);
    for (std::string& token : tokens) token = kWords[random() % std::size(kWords)];
    std::unique_ptr<TermTrie> vocabulary = makeVocabulary(terms);
    ASSERT_EQ(withFinder(tokens, *vocabulary, finder), withWindowTexts(tokens, *vocabulary))
        << "round " << round;
  }
}

}  // namespace

}  // namespace toolchain
