/*
 * Checks escapeControlBytes against a table of inputs and exact outputs, from plain names to
 * malformed UTF-8.
 */
#include "search/console_text.h"

#include <gtest/gtest.h>

#include <string>

namespace toolchain {

namespace {

TEST(ConsoleTextTest, EscapesWhatATerminalWouldActOn) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The C1 literal is split before "31m" because a hex escape takes every hex digit that follows
  // it and would swallow the 3 and the 1.
  const Case cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"a\x1b[2Jb", "a\\033[2Jb"},
      {"tab\there\nline\x7f", "tab\\011here\\012line\\177"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"c1 \xC2\x9B"
       "31m",
       "c1 \\302\\23331m"},
      {"stray \x9B and \xC3", "stray \\233 and \\303"},
      {"overlong \xC0\xAF", "overlong \\300\\257"},
      {"surrogate \xED\xA0\x80", "surrogate \\355\\240\\200"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.shown) << c.shown;
}

}  // namespace

}  // namespace toolchain
