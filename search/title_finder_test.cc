/*
 * Checks titleOf against a table of document beginnings: the text of an HTML title element wins,
 * and without one, or with a blank one, the first non-blank line is the title.
 */
#include "search/title_finder.h"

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
  // The limit counts characters, not bytes: 99 x and two two-byte letters are 101 characters, so
  // the result keeps 100 of them, in 101 bytes, before the ellipsis.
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
  };
  for (const Case& c : cases) EXPECT_EQ(titleOf(c.start), c.title) << c.name;
}

}  // namespace

}  // namespace toolchain
