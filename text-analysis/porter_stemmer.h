// The stemmer reduces words to stems so that inflected and derived forms of a
// word count as one term ("connected", "connecting" and "connection" all
// become "connect"). It is a table-driven form of the Porter suffix-stripping
// algorithm: nine constant rule lists applied in a fixed order by one engine.
// The index builder and the query builder must stem identically, so both use
// these tables and nothing else.
//
// The engine differs from the published algorithm in a few deliberate ways,
// all of which follow from the tables and the engine:
// - a rule whose suffix matches but whose test fails does not end its list;
//   later rules of the list are still tried ("feed" -> "fe");
// - the ion rules are "sion" -> "s" and "tion" -> "t", measured without the
//   s or t ("emotion" stays, "conditional" -> "condition");
// - "ll" -> "l" measures the stem without "ll" ("controlling" -> "controll");
// - only eleven double consonants are undoubled ("trekking" -> "trekk");
// - the "fulness" rule's suffix is "fulnes", which list 1a never leaves, so
//   "hopefulness" -> "hopeful" through the "ness" rule.
//
// Stemming works in place and allocates nothing: a stem is never longer than
// its word, so the word's own storage holds the result.
#ifndef TEXT_ANALYSIS_PORTER_STEMMER_H_
#define TEXT_ANALYSIS_PORTER_STEMMER_H_

#include <span>
#include <string>
#include <string_view>

#include "text-analysis/token_list.h"

namespace toolchain {

// The extra test a rule makes on its stem.
enum class StemCondition { kNone, kHasVowel, kShouldAddE, kShouldDropE };

// One rule of a rule list. The stem of a rule is the word without `suffix`;
// the rule fires when the word ends with `suffix`, the stem's measure is
// greater than `minMeasure` (-1: no measure condition) and `condition` holds
// for the stem. Firing replaces the suffix by `replacement`.
struct StemRule {
  int id;
  std::string_view suffix;
  std::string_view replacement;
  int minMeasure;
  StemCondition condition;
};

// The measure m of `stem`: how often a vowel is directly followed by a
// consonant, where y is a vowel after a consonant and a consonant at the start
// or after a vowel. 0 for the empty stem.
int measure(std::string_view stem);

// True if the first byte is a vowel (a, e, i, o, u) or a later byte is a
// vowel or y; false for the empty stem.
bool hasVowel(std::string_view stem);

// True if `stem` has at least 3 bytes and ends consonant-vowel-consonant in
// the stemmer's sense: the last byte is none of a e i o u w x y, the one
// before is one of a e i o u y, the one before that none of a e i o u.
bool endsCvc(std::string_view stem);

// measure(stem) == 1 and endsCvc(stem).
bool shouldAddE(std::string_view stem);

// measure(stem) == 1 and not endsCvc(stem).
bool shouldDropE(std::string_view stem);

// Applies one rule list to `word` in place: the first rule in table order
// that fires rewrites the word. Returns that rule's id, or 0 (word unchanged)
// when none fires. `word` must be lower case.
int applyRuleList(std::string& word, std::span<const StemRule> rules);

// Stems `word` in place and returns true. Returns false when the word holds a
// byte other than an ASCII letter; the letters before that byte are then
// lower-cased and nothing else changes.
bool stemWord(std::string& word);

// Stems the text of every token of `list`, whatever its type, from the first
// to the last; the cursor is left on the last token. An empty list is left
// alone.
void stemTokenList(TokenList& list);

}  // namespace toolchain

#endif  // TEXT_ANALYSIS_PORTER_STEMMER_H_
