#include "search-web/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace toolchain {

namespace {

TEST(JsonTextTest, EveryTextBecomesAValidString) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {"a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\""},
      {std::string("nul\0esc\x1b", 8), "\"nul\\u0000esc\\u001b\""},
      {"</script>", "\"</script>\""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"rtl \xE2\x80\xAE \xE2\x81\xA9 \xD8\x9C", "\"rtl \\u202e \\u2069 \\u061c\""},
      {"bad \xC3 and \xFF and \xC0\xAF",
       "\"bad \xEF\xBF\xBD and \xEF\xBF\xBD and \xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    std::string out;
    appendJsonString(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

}  // namespace

}  // namespace toolchain
