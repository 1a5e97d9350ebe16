/*
 * Checks the query grammar with a table: each row holds a query text and the five fields its parse
 * must give, and one loop parses and compares them all.
 */
#include "search-engine/search_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toolchain {

namespace {

TEST(SearchQueryTest, OneGrammarForEveryQuery) {
  // Rows fill these fields by position, and the three lists share a type, so swapping two of them
  // would still compile.
  struct Case {
    std::string text;
    std::string ranked;
    std::vector<std::string> required;
    std::vector<std::string> excluded;
    std::vector<std::string> phrases;
    bool operators;
  };
  // In "heat NOT transfer flow" the NOT reaches one atom only: transfer is excluded and flow is
  // ranked again.
  const Case cases[] = {
      // No operators: the text as it stands, blanks and all.
      {"  boundary layer\tflow ", "  boundary layer\tflow ", {}, {}, {}, false},
      {"well-known - + NOT", "well-known - + NOT", {}, {}, {}, false},
      {"heat -transfer", "heat", {}, {"transfer"}, {}, true},
      {"heat NOT transfer flow", "heat flow", {}, {"transfer"}, {}, true},
      {"+heat transfer", "heat transfer", {"heat"}, {}, {}, true},
      {"\"boundary layer\" flow", "boundary layer flow", {}, {}, {"boundary layer"}, true},
      {"+\"boundary layer\"", "boundary layer", {}, {}, {"boundary layer"}, true},
      {"flow -\"boundary layer\"", "flow", {}, {"boundary layer"}, {}, true},
      {"flow \"boundary layer", "flow boundary layer", {}, {}, {"boundary layer"}, true},
      {"-transfer", "", {}, {"transfer"}, {}, true},
  };
  for (const Case& c : cases) {
    const SearchQuery query = parseSearchQuery(c.text);
    // EXPECT_EQ carries on after a mismatch, so the query text is printed to tell which row
    // failed.
    EXPECT_EQ(query.ranked, c.ranked) << c.text;
    EXPECT_EQ(query.required, c.required) << c.text;
    EXPECT_EQ(query.excluded, c.excluded) << c.text;
    EXPECT_EQ(query.phrases, c.phrases) << c.text;
    EXPECT_EQ(query.operators, c.operators) << c.text;
  }
}

}  // namespace

}  // namespace toolchain
