#include "search-engine/snippet_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/test_support.h"
#include "text-analysis/porter_stemmer.h"

namespace toolchain {

namespace {

// The processed terms of `words`, as the query analysis stems them.
std::vector<std::string> stems(const std::vector<std::string>& words) {
  std::vector<std::string> terms;
  for (std::string word : words) {
    stemWord(word);
    terms.push_back(word);
  }
  return terms;
}

// `count` times `word` and a blank.
std::string wordsOf(size_t count, const std::string& word) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += word + " ";
  return text;
}

TEST(SnippetFinderTest, FirstLineHoldingATerm) {
  const std::string longLine =
      std::string(150, 'x') + " the pressure rises " + std::string(150, 'y');
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
  const std::string wordLine = words + "pressure " + words;
  struct Case {
    const char* name;
    std::string document;
    std::vector<std::string> query;
    std::string marked;
  };
  const Case cases[] = {
      {"first line",
       "The Boundary layer grows.\nA boundary again.\n",
       {"boundary"},
       "The [Boundary] layer grows."},
      {"later line",
       "Nothing here.\r\n\n  Still\tnothing.\nThe pressure, rising.\nPressure.\n",
       {"pressure"},
       "The [pressure], rising."},
      {"stem variant only",
       "Cables were Connected to the grid.\n",
       {"connections"},
       "Cables were [Connected] to the grid."},
      {"word with points",
       "Made in the U.S.A. of course\n",
       {"usa"},
       "Made in the [U.S.A]. of course"},
      {"part of a compound", "a boundary-layer flow\n", {"layers"}, "a [boundary-layer] flow"},
      {"no term: first non-blank line",
       "\n\n  Opening words here.\nmore\n",
       {"absent"},
       "Opening words here."},
      {"long line cut around the term",
       longLine,
       {"pressure"},
       std::string(25, 'x') + " the [pressure] rises " + std::string(55, 'y')},
      // Cut between words: starts after a blank, ends before one.
      {"long line cut between words",
       wordLine,
       {"pressure"},
       "word16 word17 word18 word19 [pressure] word0 word1 word2 word3 word4 word5 word6 word7 "
       "word8 "
       "word9"},
      {"empty document", "", {"any"}, ""},
      // Every term of the window is marked, and the window with the most
      // distinct terms wins over an earlier one.
      {"every term marked",
       "The boundary layer and the boundary flow.\n",
       {"boundary", "layers"},
       "The [boundary] [layer] and the [boundary] flow."},
      {"most distinct terms",
       "A boundary here.\nA boundary again.\nThe boundary layer grows.\n",
       {"boundary", "layer"},
       "The [boundary] [layer] grows."},
      {"best window of a long line",
       wordsOf(5, "flow") + wordsOf(40, "ab") + "flow near the wall " + wordsOf(40, "cd"),
       {"flow", "wall"},
       wordsOf(10, "ab") + "[flow] near the [wall] " + wordsOf(17, "cd").substr(0, 50)},
      // A line longer than a piece: found in a later piece, words whole.
      {"term far into a long line",
       wordsOf(40000, "ab") + "the pressure rises " + wordsOf(10, "cd"),
       {"pressure"},
       wordsOf(8, "ab") + "the [pressure] rises " + wordsOf(10, "cd").substr(0, 29)},
      // Past the budget the document reads as one without a match.
      {"term past the budget",
       wordsOf(2500000, "ab") + "pressure\n",
       {"pressure"},
       wordsOf(33, "ab").substr(0, 98)},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("doc"), c.document);
    SnippetFinder finder(stems(c.query));
    const Snippet snippet = finder.find(dir.file("doc"));
    EXPECT_EQ(snippet.marked(), c.marked) << c.name;
    EXPECT_LE(snippet.text.size(), kSnippetCharacters) << c.name;
    // A record's text in memory gives the snippet its file would.
    EXPECT_EQ(finder.findInText(c.document).marked(), c.marked) << c.name;
    // The same snippet through the document's text, as the engine reads it.
    DocumentText text(DocumentText::fileSource(dir.file("doc")));
    EXPECT_EQ(finder.find(text).marked(), c.marked) << c.name;
  }
  SnippetFinder finder(stems({"any"}));
  EXPECT_EQ(finder.find(dir.file("missing")).marked(), "");
  DocumentText missing(DocumentText::fileSource(dir.file("missing")));
  EXPECT_EQ(finder.find(missing).marked(), "");
}

TEST(SnippetFinderTest, BidiControlsShowAsBlanks) {
  SnippetFinder finder(stems({"pressure"}));
  EXPECT_EQ(finder.findInText("the \u202Epressure\u202C rises \u2067x\u2069\u200E\n").marked(),
            "the  [pressure]  rises  x");
}

TEST(SnippetFinderTest, CutsNeverSplitACharacter) {
  // 120 two-byte characters, the term in the middle: the window holds 100
  // characters, every sequence whole.
  std::string line;
  for (int i = 0; i < 60; ++i) line += "\xC3\xA9";
  line += " term ";
  for (int i = 0; i < 60; ++i) line += "\xC3\xA9";
  Snippet snippet;
  SnippetFinder finder(stems({"term"}));
  ASSERT_TRUE(finder.findInLine(line, snippet));
  EXPECT_EQ(snippet.marked().find("[term]"), snippet.marks[0].begin);
  const std::string& all = snippet.text;
  size_t characters = 0;
  for (char c : all) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_LE(characters, kSnippetCharacters);
  EXPECT_EQ(all.substr(0, 2), "\xC3\xA9");
  EXPECT_EQ(all.substr(all.size() - 2), "\xC3\xA9");
}

}  // namespace

}  // namespace toolchain
