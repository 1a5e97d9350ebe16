/*
 * Checks TokenList through its public interface, mostly by building a short list, moving or
 * editing at the cursor, and comparing the result with expected texts. A table of operation
 * strings covers the cursor rules, while separate tests cover text ownership, byte comparison,
 * appending during a walk, node reuse, clearing and moving. The helpers share the list's single
 * cursor: walkBothWays moves it, so a check of the cursor position has to come before that call.
 */
#include "text-analysis/token_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace toolchain {

namespace {

using Texts = std::vector<std::string>;

// The cursor of the returned list stands on the first text, because only the append to an empty
// list sets it.
TokenList makeList(const Texts& texts) {
  TokenList list;
  for (const std::string& text : texts) list.append(kWordToken, text, 1.0f);
  return list;
}

// Copies the cursor token's text, with nullopt for an empty list, so that an absent token stays
// distinct from a token whose text is empty.
std::optional<std::string> cursorText(const TokenList& list) {
  const std::string* text = list.currentText();
  if (text == nullptr) return std::nullopt;
  return *text;
}

// The texts from the first token to the last, and checks that walking back
// from the last gives the same tokens in reverse (both link directions).
Texts walkBothWays(TokenList& list) {
  Texts forward;
  Texts backward;
  list.rewind();
  // The do-while loops below dereference currentText() before any move, which would be a null
  // pointer on an empty list.
  if (list.isEmpty()) return forward;
  do {
    forward.push_back(*list.currentText());
  } while (list.next());
  // The failed next() left the cursor on the last token, so the backward walk starts there without
  // repositioning. It ends with the cursor on the first token.
  do {
    backward.insert(backward.begin(), *list.currentText());
  } while (list.previous());
  EXPECT_EQ(forward, backward);
  return forward;
}

struct CursorCase {
  const char* name;
  Texts initial;
  // 'w' rewind, 'n' next, 'p' previous, 'r' removeCurrent.
  const char* operations;
  // Stays nullopt when the operations contain no move; 'w' and 'r' do not change it.
  std::optional<bool> lastMoveResult;  // result of the last 'n' or 'p'
  std::optional<std::string> cursor;   // cursor token's text, none when empty
  Texts remaining;
};

// Example: "nnrn" on a, b, c walks to c and removes it, which puts the cursor back on b. As b is
// now the last token, the final 'n' returns false and the cursor stays on b.
const CursorCase kCursorCases[] = {
    {"EmptyListMovesNowhere", {}, "npr", false, std::nullopt, {}},
    {"AppendLeavesCursorOnFirst", {"a", "b", "c"}, "", std::nullopt, "a", {"a", "b", "c"}},
    {"NextStopsOnLast", {"a", "b"}, "nn", false, "b", {"a", "b"}},
    {"PreviousStopsOnFirst", {"a", "b"}, "np", true, "a", {"a", "b"}},
    {"PreviousOnFirstFails", {"a", "b"}, "p", false, "a", {"a", "b"}},
    {"RewindReturnsToFirst", {"a", "b", "c"}, "nnw", true, "a", {"a", "b", "c"}},
    {"RemoveOnlyEmptiesList", {"a"}, "rn", false, std::nullopt, {}},
    {"RemoveFirstMovesToFollowing", {"a", "b", "c"}, "rp", false, "b", {"b", "c"}},
    {"RemoveMiddleMovesToFollowing", {"a", "b", "c"}, "nr", true, "c", {"a", "c"}},
    {"RemoveMiddleRelinks", {"a", "b", "c"}, "nrp", true, "a", {"a", "c"}},
    {"RemoveLastMovesToPreceding", {"a", "b", "c"}, "nnrn", false, "b", {"a", "b"}},
    {"RemoveFromBackTwice", {"a", "b", "c"}, "nnrr", true, "a", {"a"}},
    {"RemoveEverythingFromFront", {"a", "b", "c"}, "rrrr", std::nullopt, std::nullopt, {}},
};

TEST(TokenListTest, CursorFollowsTheRulesAfterEveryOperation) {
  for (const CursorCase& c : kCursorCases) {
    SCOPED_TRACE(c.name);
    TokenList list = makeList(c.initial);
    std::optional<bool> lastMove;
    for (const char* op = c.operations; *op != '\0'; ++op) {
      switch (*op) {
        case 'w':
          list.rewind();
          break;
        case 'n':
          lastMove = list.next();
          break;
        case 'p':
          lastMove = list.previous();
          break;
        case 'r':
          list.removeCurrent();
          break;
      }
    }
    EXPECT_EQ(lastMove, c.lastMoveResult);
    // Must run before walkBothWays, which rewinds the cursor.
    EXPECT_EQ(cursorText(list), c.cursor);
    EXPECT_EQ(list.size(), c.remaining.size());
    EXPECT_EQ(list.isEmpty(), c.remaining.empty());
    EXPECT_EQ(walkBothWays(list), c.remaining);
  }
}

TEST(TokenListTest, CurrentFieldsReportAbsenceOnEmptyList) {
  TokenList list;
  EXPECT_EQ(list.currentType(), -1);
  EXPECT_EQ(list.currentWeight(), -1.0f);
  EXPECT_EQ(list.currentText(), nullptr);
  list.append(kApostropheWordToken, "dont", 0.5f);
  EXPECT_EQ(list.currentType(), kApostropheWordToken);
  EXPECT_EQ(list.currentWeight(), 0.5f);
  list.removeCurrent();
  EXPECT_EQ(list.currentType(), -1);
  EXPECT_EQ(list.currentWeight(), -1.0f);
  EXPECT_EQ(list.currentText(), nullptr);
}

TEST(TokenListTest, TextsAreOwnCopiesAndRewritableInPlace) {
  std::string buffer = "caller";
  TokenList list;
  list.append(kWordToken, buffer, 1.0f);
  buffer[0] = 'X';
  EXPECT_EQ(*list.currentText(), "caller");
  // The text is the token's own: changing it through the pointer sticks.
  *list.currentText() = "call";
  EXPECT_TRUE(list.contains("call"));
  EXPECT_FALSE(list.contains("caller"));
}

TEST(TokenListTest, ContainsComparesBytesExactly) {
  // The explicit length 3 keeps the NUL and the "b" after it. A search that stopped at the NUL
  // would wrongly find "a" below.
  TokenList list = makeList({"The", "of", std::string("a\0b", 3)});
  EXPECT_FALSE(list.contains("the"));
  EXPECT_TRUE(list.contains("The"));
  EXPECT_TRUE(list.contains(std::string("a\0b", 3)));
  EXPECT_FALSE(list.contains("a"));
  EXPECT_FALSE(TokenList().contains(""));
}

TEST(TokenListTest, AppendDuringWalkIsReached) {
  TokenList list = makeList({"a", "b"});
  Texts seen;
  list.rewind();
  do {
    seen.push_back(*list.currentText());
    // The size condition holds in the first pass only. Appending in every pass would keep adding
    // tokens ahead of the cursor and the walk would never end.
    if (seen.size() == 1) list.append(kDocumentPhraseToken, "a b", 1.0f);
  } while (list.next());
  EXPECT_EQ(seen, (Texts{"a", "b", "a b"}));
  // The last next() failed, so the cursor still stands on the token appended during the walk.
  EXPECT_EQ(list.currentType(), kDocumentPhraseToken);
}

TEST(TokenListTest, RemovedSlotsAreReusedWithoutMixingTexts) {
  // Many appends and removals through the node pool: every other token goes,
  // then new tokens fill the freed nodes.
  TokenList list;
  const int kCount = 5000;
  for (int i = 0; i < kCount; ++i) list.append(kWordToken, "word" + std::to_string(i), 1.0f);
  list.rewind();
  // At the start of pass i the cursor stands on "word" + i: removeCurrent() already steps to the
  // following token, so next() is called only when the token is kept. The last pass, 4999, is odd,
  // so the last token is never removed.
  for (int i = 0; i < kCount; ++i) {
    if (i % 2 == 0) {
      list.removeCurrent();
    } else {
      list.next();
    }
  }
  for (int i = 0; i < kCount / 2; ++i) list.append(kCompoundToken, "new" + std::to_string(i), 1.0f);
  Texts texts = walkBothWays(list);
  // Stops the test on a wrong size, since the indexing below relies on it.
  ASSERT_EQ(texts.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(texts[0], "word1");
  // Survivor k is word 2k + 1, so index 2499 holds word4999 and the new tokens start at index
  // 2500.
  EXPECT_EQ(texts[kCount / 2 - 1], "word" + std::to_string(kCount - 1));
  EXPECT_EQ(texts[kCount / 2], "new0");
  EXPECT_EQ(texts.back(), "new" + std::to_string(kCount / 2 - 1));
}

TEST(TokenListTest, ClearAndMoveLeaveUsableLists) {
  TokenList list = makeList({"a", "b"});
  TokenList moved = std::move(list);
  // The moved-from list is what this test checks: empty and usable.
  EXPECT_TRUE(list.isEmpty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(list.currentText(), nullptr);
  EXPECT_EQ(walkBothWays(moved), (Texts{"a", "b"}));
  moved.clear();
  EXPECT_TRUE(moved.isEmpty());
  EXPECT_EQ(moved.size(), 0u);
  EXPECT_FALSE(moved.next());
  moved.append(kWordToken, "c", 1.0f);
  list.append(kWordToken, "d", 1.0f);
  // Both lists were refilled before either is walked, so nodes shared after the move would show up
  // as wrong texts here.
  EXPECT_EQ(walkBothWays(moved), Texts{"c"});
  EXPECT_EQ(walkBothWays(list), Texts{"d"});
}

}  // namespace

}  // namespace toolchain
