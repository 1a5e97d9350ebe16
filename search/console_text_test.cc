/*
 * Checks escapeControlBytes against a table of inputs and expected texts, covering printable text,
 * controls, malformed UTF-8 and the bidi controls.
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
  // The expected side spells each escaped byte in octal, so 0xC2 0x9B reads \302\233. That input
  // literal is split before "31m" because a hex escape takes in every hex digit that follows it.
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
      // The bidi controls: an override, an isolate, the marks.
      {"evil\xE2\x80\xAEtxt.exe", "evil\\342\\200\\256txt.exe"},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\342\\201\\246x\\342\\201\\251"},
      {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\342\\200\\216\\342\\200\\217\\330\\234"},
      // Neighbours that are no controls stay.
      {"\xE2\x80\x90\xE2\x81\xA5", "\xE2\x80\x90\xE2\x81\xA5"},
  };
  // The expected text is printed on a failure to tell which case it was.
  for (const Case& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.shown) << c.shown;
}

}  // namespace

}  // namespace toolchain
