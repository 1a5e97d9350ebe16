/*
 * Checks the stripper against a table of inputs and expected texts, each stripped whole and then
 * byte by byte with the same result required, and checks the length bound on tags separately.
 */
#include "search-engine/markup_stripper.h"

#include <gtest/gtest.h>

#include <string>

namespace toolchain {

namespace {

TEST(MarkupStripperTest, TagsBecomeBlanksAndEntitiesText) {
  struct Case {
    const char* name;
    std::string markup;
    std::string text;
  };
  // Blanks follow last_: in "a <b>b</b>\n<p>c" only "</b>" adds one, since "<b>" follows a blank
  // and "<p>" a line end.
  const Case cases[] = {
      {"tags", "<h2>Track gauge</h2><p>The gauge</p>", "Track gauge The gauge "},
      {"no blank after a blank or a line end", "a <b>b</b>\n<p>c", "a b \nc"},
      {"attributes and line ends in a tag", "x<a href=\"y\"\n class=z>link</a>", "x link "},
      {"comments and declarations", "<!DOCTYPE html><!-- note -->text", "text"},
      {"not tags", "a < b, c <> d, 3<4, </ x", "a < b, c <> d, 3<4, </ x"},
      {"unclosed tag is text", "a <b never closed", "a <b never closed"},
      {"entities", "&amp; &lt;b&gt; &quot;q&quot; &apos;s &#39;t &nbsp;.", "& <b> \"q\" 's 't  ."},
      {"numeric references", "caf&#233; caf&#xE9; &#x1F600;",
       "caf\xC3\xA9 caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"named ones", "&eacute;t&eacute; &copy; &mdash; &yuml;",
       "\xC3\xA9t\xC3\xA9 \xC2\xA9 \xE2\x80\x94 \xC3\xBF"},
      {"unknown or bad entities stay", "&bogus; &#xD800; &#0; & x &amp",
       "&bogus; &#xD800; &#0; & x &amp"},
      {"decoded markup is text", "&lt;p&gt;", "<p>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkupStripper::strip(c.markup), c.text) << c.name;
    // Fed a byte at a time, the same text.
    MarkupStripper stripper;
    std::string out;
    // One-byte pieces cut each tag and entity at every possible place, so all progress has to
    // survive in the members between calls.
    for (char byte : c.markup) stripper.feed(std::string_view(&byte, 1), out);
    stripper.finish(out);
    EXPECT_EQ(out, c.text) << c.name;
  }
}

TEST(MarkupStripperTest, ATagPastTheBoundIsText) {
  // That is 3 + 4096 bytes, so the held tag passes the bound before its ">" arrives, and the ">"
  // is then plain text too.
  const std::string open = "<a " + std::string(MarkupStripper::kMaxTagBytes, 'x');
  EXPECT_EQ(MarkupStripper::strip(open + ">"), open + ">");
  EXPECT_EQ(MarkupStripper::strip("<a " + std::string(100, 'x') + ">"), "");
}

}  // namespace

}  // namespace toolchain
