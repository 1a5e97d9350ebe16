/*
 * Pins the exact titles built from short in-memory inputs. Two tests run tables of named cases
 * through titleOf and titleOfMarkup, which differ in their fallback when no title element gives
 * text; the third checks the field and first-words forms directly.
 */
#include "search-engine/title_finder.h"

#include <gtest/gtest.h>

#include <string>

namespace toolchain {

namespace {

TEST(TitleFinderTest, HtmlTitleElseFirstLine) {
  struct Case {
    const char* name;
    std::string start;
    std::string title;
  };
  // In the cut between characters, the first two-byte character is the 100th, so it stays whole,
  // and the lead byte of the second brings the ellipsis. An empty title element falls back to the
  // raw first line, tags included, because titleOf strips markup only inside the element.
  const Case cases[] = {
      {"html title", "<html><head><TITLE>Boundary  layers\n &amp; flow</TITLE></head>",
       "Boundary layers & flow"},
      {"title with attributes", "<title lang=\"en\">Jets</title>", "Jets"},
      {"empty title: first line", "<title> </title>\nx", "<title> </title>"},
      {"first non-blank line", "\n  \n\tThe rocket engines roared.\nmore\n",
       "The rocket engines roared."},
      {"control bytes", "a\x1b[31m b\n", "a [31m b"},
      {"cut", std::string(150, 'x'), std::string(100, 'x') + "\u2026"},
      {"cut between characters", std::string(99, 'x') + "\xC3\xA9\xC3\xA9",
       std::string(99, 'x') + "\xC3\xA9\u2026"},
      {"not cut", std::string(100, 'x'), std::string(100, 'x')},
      {"blank", " \n\n", ""},
      {"titles not of a title element", "<titles>no</titles>", "<titles>no</titles>"},
      {"bidi controls are control characters", "evil\u202Etxt.exe \u2066x\u2069\u200F\n",
       "evil txt.exe x"},
  };
  for (const Case& c : cases) EXPECT_EQ(titleOf(c.start), c.title) << c.name;
}

TEST(TitleFinderTest, MarkupTitleElseFirstHeadingElseText) {
  struct Case {
    const char* name;
    std::string start;
    std::string title;
  };
  // The heading search tries h1 before h2 but keeps the smallest offset, so the earlier h2 wins
  // over the later h1.
  const Case cases[] = {
      {"title", "<html><head><title>Gauges &amp; <b>track</b></title></head><h1>No</h1>",
       "Gauges & track"},
      {"first heading of any level",
       "<body><h2 id=x>Track gauge</h2><p>The gauge</p><h1>Later</h1>", "Track gauge"},
      {"empty title: the heading", "<title> </title><h3><a href=\"#\">Rails</a></h3>", "Rails"},
      {"no heading: the first line of the text", "<html>\n<body>\n<p>The gauge is &lt;wide&gt;</p>",
       "The gauge is <wide>"},
      {"blank", "<html><body></body></html>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(titleOfMarkup(c.start), c.title) << c.name;
}

TEST(TitleFinderTest, FieldsAndFirstWords) {
  EXPECT_EQ(titleOfField("\nFT 14 MAY 91 / Hotels:\n <B>growth</B>\n", true),
            "FT 14 MAY 91 / Hotels: growth");
  EXPECT_EQ(titleOfField("a <b> c", false), "a <b> c");
  EXPECT_EQ(titleOfWords("one two three"), "one two three");
  // The cut comes at the twelfth blank, the one after w12; three words hold only two blanks and
  // come back whole.
  EXPECT_EQ(titleOfWords("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14"),
            "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12\u2026");
  EXPECT_EQ(titleOfWords("  \t "), "");
}

}  // namespace

}  // namespace toolchain
