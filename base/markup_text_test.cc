#include "base/markup_text.h"

#include <gtest/gtest.h>

#include <string>

namespace toolchain {

namespace {

TEST(MarkupTextTest, EscapesMarkupControlBytesAndBrokenUtf8) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    std::string input;
    std::string escaped;
  };
  const Case cases[] = {
      {"<script>alert('x') & \"y\"</script>",
       "&lt;script&gt;alert(&#39;x&#39;) &amp; &quot;y&quot;&lt;/script&gt;"},
      {std::string("a\0b\x01\x1f\x7f"
                   "c\td\ne\rf",
                   13),
       "abc\td\ne\rf"},
      // Well-formed sequences of two, three and four bytes stay.
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // A Latin-1 byte, an overlong form, a surrogate, a value past U+10FFFF,
      // a cut sequence at the end.
      {"caf\xE9!", "caf" + kReplacement + "!"},
      {"\xC0\x80", kReplacement + kReplacement},
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
      {"\xE2\x82", kReplacement + kReplacement},
      // The bidi controls go as the control bytes do; their neighbours stay.
      {"a\xE2\x80\xAE"
       "b\xE2\x81\xA6"
       "c\xE2\x81\xA9"
       "d\xE2\x80\x8F\xD8\x9C\xE2\x80\x90",
       "abcd\xE2\x80\x90"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeMarkup(c.input), c.escaped) << c.input;
}

}  // namespace

}  // namespace toolchain
