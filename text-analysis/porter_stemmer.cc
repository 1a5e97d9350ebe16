/*
 * Strips suffixes from words by running them through rule tables in a fixed order. stemWord
 * lower-cases and checks the word, then hands the tables to applyRuleList, which lets at most one
 * rule per table rewrite it. Each table sees the result of the one before, so changing one table's
 * output can stop later suffixes from matching. For example, "relational" becomes "relate" in
 * kRules2 and "relat" in kRules5a. No state is kept between words.
 */
#include "text-analysis/porter_stemmer.h"

namespace toolchain {

namespace {

constexpr StemCondition kNone = StemCondition::kNone;
constexpr StemCondition kHasVowel = StemCondition::kHasVowel;
constexpr StemCondition kShouldAddE = StemCondition::kShouldAddE;
constexpr StemCondition kShouldDropE = StemCondition::kShouldDropE;

// The nine rule lists, applied in the order of stemWord below.

constexpr StemRule kRules1a[] = {
    {101, "sses", "ss", -1, kNone},
    {102, "ies", "i", -1, kNone},
    {103, "ss", "ss", -1, kNone},
    {104, "s", "", -1, kNone},
};

// Rule 105 keeps the "ee" and leads past kRules1b2: "agreed" has the stem "agr" with measure 1 and
// becomes "agree". Rule 107 needs a vowel in the stem, so "sing" stays.
constexpr StemRule kRules1b[] = {
    {105, "eed", "ee", 0, kNone},
    {106, "ed", "", -1, kHasVowel},
    {107, "ing", "", -1, kHasVowel},
};

// Applied only after rule 106 or 107 fired.
constexpr StemRule kRules1b2[] = {
    {108, "at", "ate", -1, kNone}, {109, "bl", "ble", -1, kNone}, {110, "iz", "ize", -1, kNone},
    {111, "bb", "b", -1, kNone},   {112, "dd", "d", -1, kNone},   {113, "ff", "f", -1, kNone},
    {114, "gg", "g", -1, kNone},   {115, "mm", "m", -1, kNone},   {116, "nn", "n", -1, kNone},
    {117, "pp", "p", -1, kNone},   {118, "rr", "r", -1, kNone},   {119, "tt", "t", -1, kNone},
    {120, "ww", "w", -1, kNone},   {121, "xx", "x", -1, kNone},   {122, "", "e", -1, kShouldAddE},
};

// Prepares for kRules2, where several suffixes end in i: "valency" becomes "valenci" here and
// "valence" there. "sky" stays, as "sk" has no vowel.
constexpr StemRule kRules1c[] = {
    {123, "y", "i", -1, kHasVowel},
};

// A longer suffix must precede one that it ends with: were "tional" tried first, "relational"
// would become "relation" instead of "relate".
constexpr StemRule kRules2[] = {
    {203, "ational", "ate", 0, kNone}, {204, "tional", "tion", 0, kNone},
    {205, "enci", "ence", 0, kNone},   {206, "anci", "ance", 0, kNone},
    {207, "izer", "ize", 0, kNone},    {208, "abli", "able", 0, kNone},
    {209, "alli", "al", 0, kNone},     {210, "entli", "ent", 0, kNone},
    {211, "eli", "e", 0, kNone},       {213, "ousli", "ous", 0, kNone},
    {214, "ization", "ize", 0, kNone}, {215, "ation", "ate", 0, kNone},
    {216, "ator", "ate", 0, kNone},    {217, "alism", "al", 0, kNone},
    {218, "iveness", "ive", 0, kNone}, {219, "fulnes", "ful", 0, kNone},
    {220, "ousness", "ous", 0, kNone}, {221, "aliti", "al", 0, kNone},
    {222, "iviti", "ive", 0, kNone},   {223, "biliti", "ble", 0, kNone},
};

constexpr StemRule kRules3[] = {
    {301, "icate", "ic", 0, kNone}, {302, "ative", "", 0, kNone},  {303, "alize", "al", 0, kNone},
    {304, "iciti", "ic", 0, kNone}, {305, "ical", "ic", 0, kNone}, {308, "ful", "", 0, kNone},
    {309, "ness", "", 0, kNone},
};

// The stem needs a measure of at least 2. Longer endings come first here too: "replacement" loses
// "ement" and gives "replac", while "ent" tried first would give "replacem".
constexpr StemRule kRules4[] = {
    {401, "al", "", 1, kNone},    {402, "ance", "", 1, kNone}, {403, "ence", "", 1, kNone},
    {405, "er", "", 1, kNone},    {406, "ic", "", 1, kNone},   {407, "able", "", 1, kNone},
    {408, "ible", "", 1, kNone},  {409, "ant", "", 1, kNone},  {410, "ement", "", 1, kNone},
    {411, "ment", "", 1, kNone},  {412, "ent", "", 1, kNone},  {423, "sion", "s", 1, kNone},
    {424, "tion", "t", 1, kNone}, {415, "ou", "", 1, kNone},   {416, "ism", "", 1, kNone},
    {417, "ate", "", 1, kNone},   {418, "iti", "", 1, kNone},  {419, "ous", "", 1, kNone},
    {420, "ive", "", 1, kNone},   {421, "ize", "", 1, kNone},
};

// Rule 502 catches words whose measure of 1 is too small for rule 501: "cease" gives "ceas", but
// "rate" keeps its e because "rat" ends consonant-vowel-consonant.
constexpr StemRule kRules5a[] = {
    {501, "e", "", 1, kNone},
    {502, "e", "", -1, kShouldDropE},
};

constexpr StemRule kRules5b[] = {
    {503, "ll", "l", 1, kNone},
};

bool isVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// True when `word` ends with `suffix`. Compared from the last byte backwards:
// most rules fail on the first comparison, which keeps a list application
// cheap without a library call per rule.
bool endsWith(std::string_view word, std::string_view suffix) {
  if (suffix.size() > word.size()) return false;
  size_t offset = word.size() - suffix.size();
  for (size_t i = suffix.size(); i > 0; --i) {
    if (word[offset + i - 1] != suffix[i - 1]) return false;
  }
  // An empty suffix gets here without a comparison, so rule 122 matches whatever word reaches it.
  return true;
}

bool conditionHolds(StemCondition condition, std::string_view stem) {
  switch (condition) {
    case StemCondition::kNone:
      return true;
    case StemCondition::kHasVowel:
      return hasVowel(stem);
    case StemCondition::kShouldAddE:
      return shouldAddE(stem);
    case StemCondition::kShouldDropE:
      return shouldDropE(stem);
  }
  return false;
}

}  // namespace

int measure(std::string_view stem) {
  if (stem.empty()) return 0;
  int m = 0;
  bool inVowel = isVowel(stem[0]);
  for (size_t i = 1; i < stem.size(); ++i) {
    char c = stem[i];
    if (inVowel) {
      if (!isVowel(c)) {
        inVowel = false;
        // Counts on leaving a run of vowels: "trouble" counts once, at b, since nothing follows
        // its final e. In "toy" the y ends the run and counts as a consonant, giving 1.
        ++m;
      }
    } else if (isVowel(c) || c == 'y') {
      inVowel = true;
    }
  }
  return m;
}

bool hasVowel(std::string_view stem) {
  if (stem.empty()) return false;
  if (isVowel(stem[0])) return true;
  for (size_t i = 1; i < stem.size(); ++i) {
    if (isVowel(stem[i]) || stem[i] == 'y') return true;
  }
  return false;
}

bool endsCvc(std::string_view stem) {
  size_t n = stem.size();
  if (n < 3) return false;
  char last = stem[n - 1];
  char middle = stem[n - 2];
  char first = stem[n - 3];
  bool lastIsConsonant = !isVowel(last) && last != 'w' && last != 'x' && last != 'y';
  bool middleIsVowel = isVowel(middle) || middle == 'y';
  return lastIsConsonant && middleIsVowel && !isVowel(first);
}

bool shouldAddE(std::string_view stem) { return measure(stem) == 1 && endsCvc(stem); }

bool shouldDropE(std::string_view stem) { return measure(stem) == 1 && !endsCvc(stem); }

int applyRuleList(std::string& word, std::span<const StemRule> rules) {
  for (const StemRule& rule : rules) {
    if (!endsWith(word, rule.suffix)) continue;
    std::string_view stem(word.data(), word.size() - rule.suffix.size());
    if (rule.minMeasure >= 0 && measure(stem) <= rule.minMeasure) continue;
    if (!conditionHolds(rule.condition, stem)) continue;
    // The replacement is at most one byte longer than the suffix, and only
    // after a rule that removed at least two bytes, so this stays within the
    // word's capacity.
    word.resize(stem.size());
    word.append(rule.replacement);
    // A returned id does not mean the word changed: rule 103 puts "ss" back, which keeps rule 104
    // from cutting "caress" to "cares".
    return rule.id;
  }
  return 0;
}

bool stemWord(std::string& word) {
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c < 'a' || c > 'z') {
      return false;
    }
  }
  applyRuleList(word, kRules1a);
  int fired = applyRuleList(word, kRules1b);
  // "hopping" becomes "hopp" and then "hop"; "hoping" becomes "hop" and gets its e back through
  // rule 122, giving "hope".
  if (fired == 106 || fired == 107) applyRuleList(word, kRules1b2);
  applyRuleList(word, kRules1c);
  applyRuleList(word, kRules2);
  applyRuleList(word, kRules3);
  applyRuleList(word, kRules4);
  applyRuleList(word, kRules5a);
  applyRuleList(word, kRules5b);
  return true;
}

void stemTokenList(TokenList& list) {
  if (list.isEmpty()) return;
  list.rewind();
  do {
    // The result is ignored: a token with a digit or other non-letter stays in the list unstemmed.
    stemWord(*list.currentText());
  } while (list.next());
}

}  // namespace toolchain
