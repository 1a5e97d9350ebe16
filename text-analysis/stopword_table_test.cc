#include "text-analysis/stopword_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal_error.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"
#include "text-analysis/hashed_stopword_file.h"

namespace toolchain {

namespace {

struct HashCase {
  std::string_view text;
  int bucket;
};

// "the" is 116 + 104 + 101 = 321. Bytes from 0x80 up count as negative: "\xe9" is -23, which wraps
// to 4294967273, and that modulo 397 is 144. Reading the byte as unsigned would give 233 instead.
const HashCase kHashCases[] = {
    {"a", 97},    {"of", 213}, {"and", 307},  {"the", 321},      {"about", 142},
    {"The", 289}, {"", 0},     {"\xe9", 144}, {"\xff\xff", 165},
};

TEST(StopwordHashTest, SumsSignedBytesModuloBucketCount) {
  for (const HashCase& c : kHashCases) EXPECT_EQ(stopwordHash(c.text), c.bucket) << c.text;
  EXPECT_EQ(stopwordHash("the", 10), 1);
}

// The words of bucket `index` joined by "|", checking that every entry is a
// stopword entry of weight 1.
std::string bucketWords(StopwordTable& table, int index) {
  // The table is not const because walking a bucket moves its cursor. The empty check must come
  // first, since the loop reads a token before it calls next().
  TokenList& bucket = table.bucket(index);
  std::string words;
  if (bucket.isEmpty()) return words;
  bucket.rewind();
  do {
    EXPECT_EQ(bucket.currentType(), kStopwordEntryToken);
    EXPECT_EQ(bucket.currentWeight(), 1.0f);
    if (!words.empty()) words += '|';
    words += *bucket.currentText();
  } while (bucket.next());
  return words;
}

// Every non-empty bucket of `table` with its words.
std::map<int, std::string> filledBuckets(StopwordTable& table) {
  std::map<int, std::string> filled;
  for (int i = 0; i < kStopwordBuckets; ++i) {
    std::string words = bucketWords(table, i);
    // Empty buckets are left out, so comparing the whole map also catches a word that landed in a
    // bucket the case does not name.
    if (!words.empty()) filled[i] = words;
  }
  return filled;
}

// The table keeps its own copies of the words, so it stays usable after the scratch directory
// object is gone.
StopwordTable loadFrom(const std::string& content) {
  ScratchDir dir;
  writeFile(dir.file("hashed.dat"), content);
  return loadStopwordTable(dir.file("hashed.dat"));
}

struct LoadCase {
  const char* name;
  std::string_view content;
  std::map<int, std::string> buckets;
};

// In the bad-line case, "1e2" and "12abc" fail at the first letter, and "\t12" fails because a tab
// is not a separator but part of the field. A fraction is cut off, not rounded: "396.9" names
// bucket 396 and ".5" names bucket 0, where "v" joins the "z" of "+0". A bucket number without
// words, as in "0\n", adds nothing.
const LoadCase kLoadCases[] = {
    {"AsWritten",
     "0\n1\n97 a\n142 about\n321 the the\n",
     {{97, "a"}, {142, "about"}, {321, "the|the"}}},
    {"ExtraBlanks", "  12   and   or  \n", {{12, "and|or"}}},
    {"CarriageReturns", "12 and\r\n13 x\r\n\r\n14 y\r", {{12, "and"}, {13, "x"}, {14, "y"}}},
    {"TabsBelongToWords", "12 a\tb \tc\t\n", {{12, "a\tb|\tc\t"}}},
    {"OutOfOrderAndRepeated", "5 b\n3 a\n5 c d\n", {{3, "a"}, {5, "b|c|d"}}},
    {"LastLineWithoutNewline", "7 x", {{7, "x"}}},
    {"BadBucketLinesSkipped",
     "abc x\n-1 x\n397 x\n12abc x\n1e2 x\n\n   \n\t12 x\n12.0 y\n+0 z\n396.9 w\n.5 v\n",
     {{12, "y"}, {0, "z|v"}, {396, "w"}}},
    {"Empty", "", {}},
};

TEST(StopwordTableTest, LoadsHashedFileLines) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.name);
    StopwordTable table = loadFrom(std::string(c.content));
    EXPECT_EQ(filledBuckets(table), c.buckets);
  }
}

TEST(StopwordTableTest, LongLinesLoadWhole) {
  std::string longWord(100000, 'w');
  std::string content = "1 a\n2 b\n3 c\n4 d\n5";
  for (int i = 0; i < 400; ++i) content += " word";
  content += "\n6 " + longWord + "\n7 e\n";
  StopwordTable table = loadFrom(content);
  // The 400 words are equal, so this also shows that a bucket keeps duplicates.
  EXPECT_EQ(table.bucket(5).size(), 400u);
  EXPECT_EQ(bucketWords(table, 6), longWord);
  EXPECT_EQ(bucketWords(table, 7), "e");
}

TEST(StopwordTableTest, LookupSearchesOnlyTheTextsOwnBucket) {
  StopwordTable table = loadFrom("5 the\n321 of The\n");
  EXPECT_FALSE(table.contains("the"));  // filed under 5, looked up in 321
  EXPECT_FALSE(table.contains("of"));   // filed under 321, looked up in 213
  EXPECT_FALSE(table.contains("The"));  // filed under 321, looked up in 289
  // A misfiled copy does no harm: "the" under 5 cannot be found, but the one under 321 can.
  StopwordTable right = loadFrom("5 the\n321 the\n213 of\n");
  EXPECT_TRUE(right.contains("the"));
  EXPECT_TRUE(right.contains("of"));
  EXPECT_FALSE(right.contains("th"));
  EXPECT_FALSE(right.contains("The"));
}

void expectOpenError(const std::function<void()>& action, const std::string& path) {
  SCOPED_TRACE(path);
  expectFatal(action, ConsoleStream::kStdout, "error open file:" + path + "\n", 1);
}

// A missing file and an existing directory must give the same message and status.
TEST(StopwordTableTest, UnopenableTableIsFatal) {
  ScratchDir dir;
  expectOpenError([&] { loadStopwordTable(dir.file("missing")); }, dir.file("missing"));
  expectOpenError([&] { loadStopwordTable(dir.path()); }, dir.path());
}

// Runs the test body with the working directory set to a fresh scratch
// directory, where removeStopwords looks for "./hashed.dat".
class RemoveStopwordsTest : public ::testing::Test {
 protected:
  RemoveStopwordsTest() : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  // Runs before the members are destroyed, so the process has left the scratch directory by the
  // time dir_ goes.
  ~RemoveStopwordsTest() override { std::filesystem::current_path(saved_); }

  // Writes "./hashed.dat" holding `words`, each on its own bucket line.
  void writeTable(std::initializer_list<std::string_view> words) {
    // Files each word under its own hash, because a word under another bucket would never match.
    // Words that share a bucket get separate lines, which the reader accepts.
    std::string content;
    for (std::string_view word : words) {
      content += std::to_string(stopwordHash(word)) + " " + std::string(word) + "\n";
    }
    writeFile(dir_.file("hashed.dat"), content);
  }

  // Builds a list from "type:text" items separated by blanks, removes
  // stopwords and describes what is left the same way.
  std::string removeFrom(std::string_view tokens) {
    // Items must be separated by exactly one blank: an empty item has no type number, and
    // std::stoi throws on it.
    TokenList list;
    while (!tokens.empty()) {
      size_t end = tokens.find(' ');
      std::string_view item = tokens.substr(0, end);
      size_t colon = item.find(':');
      list.append(std::stoi(std::string(item.substr(0, colon))), item.substr(colon + 1), 1.0f);
      // Without the test for npos, end + 1 would wrap to 0 and the loop would read the last item
      // forever.
      tokens = end == std::string_view::npos ? std::string_view() : tokens.substr(end + 1);
    }
    removeStopwords(list, stopwords_);
    std::string left;
    if (list.isEmpty()) return left;
    // Must come before rewind(), which would lose the cursor position that removeStopwords left.
    EXPECT_FALSE(list.next()) << "cursor not on the last token";
    list.rewind();
    do {
      if (!left.empty()) left += ' ';
      left += std::to_string(list.currentType()) + ":" + *list.currentText();
    } while (list.next());
    return left;
  }

  ScratchDir dir_;
  std::filesystem::path saved_;
  HashedStopwordFile stopwords_;
};

struct RemovalCase {
  const char* tokens;
  const char* left;
};

// The neighbouring "2:a 2:a" catches a loop that steps on after a removal, since removeCurrent()
// already moves to the next token. In "2:cat 2:of" the removed token is the last, so the cursor
// falls back to "cat". The raw type numbers also tie the named constants to their values.
const RemovalCase kRemovalCases[] = {
    // Only types 2, 5 and 10 are looked up.
    {"2:the 4:the 10:the 5:the 11:the 0:the 1:the 2:The 4:of-the",
     "4:the 11:the 0:the 1:the 2:The 4:of-the"},
    {"10:dont 10:wont 2:cat", "10:wont 2:cat"},
    {"2:the 2:of 2:a", ""},
    {"2:the 2:cat 2:a 2:a 2:dog 2:of", "2:cat 2:dog"},
    {"2:cat 2:of", "2:cat"},
    {"", ""},
};

TEST_F(RemoveStopwordsTest, RemovesWordTokensFoundInTheTable) {
  writeTable({"the", "of", "and", "a", "dont", "don't"});
  for (const RemovalCase& c : kRemovalCases) EXPECT_EQ(removeFrom(c.tokens), c.left) << c.tokens;
}

TEST_F(RemoveStopwordsTest, MissingTableIsFatal) {
  // The fixture has already built stopwords_ without a file, so the failure has to come from the
  // first use.
  expectOpenError([&] { removeFrom("2:the"); }, "./hashed.dat");
}

TEST_F(RemoveStopwordsTest, SeesEveryChangeOfTheTableFile) {
  writeTable({"the"});
  EXPECT_EQ(removeFrom("2:the 2:cat"), "2:cat");
  // Uses the unchanged file a second time; "cats" stays here and goes only once the file lists it.
  EXPECT_EQ(removeFrom("2:the 2:cats"), "2:cats");
  writeTable({"cats", "dog"});
  EXPECT_EQ(removeFrom("2:the 2:cats"), "2:the");
  // Gone or replaced by a directory, the file fails again at once.
  std::filesystem::remove(dir_.file("hashed.dat"));
  // The table loaded earlier must not stand in for a file that is gone.
  expectOpenError([&] { removeFrom("2:the"); }, "./hashed.dat");
  makeDir(dir_.file("hashed.dat"));
  expectOpenError([&] { removeFrom("2:the"); }, "./hashed.dat");
  // Removes the empty directory so that a file can take its name; the same object must then
  // recover from the failures.
  std::filesystem::remove(dir_.file("hashed.dat"));
  writeTable({"of"});
  EXPECT_EQ(removeFrom("2:the 2:of"), "2:the");
}

TEST_F(RemoveStopwordsTest, TableVersionChangesOnlyWhenTheFileChanged) {
  writeTable({"the"});
  uint32_t first = 0;
  EXPECT_TRUE(stopwords_.table(&first).contains("the"));
  uint32_t again = 0;
  stopwords_.table(&again);
  // Versions are compared only for equality, so the test does not depend on how they are numbered.
  EXPECT_EQ(again, first);
  writeTable({"of", "and"});
  uint32_t changedVersion = 0;
  const StopwordTable& changed = stopwords_.table(&changedVersion);
  EXPECT_NE(changedVersion, first);
  EXPECT_FALSE(changed.contains("the"));
  EXPECT_TRUE(changed.contains("and"));
  std::filesystem::remove(dir_.file("hashed.dat"));
  expectOpenError([&] { stopwords_.table(); }, "./hashed.dat");
}

// The load check of a table that another program may own: a check that
// refuses ends the call; a file replaced while it was read and checked is
// read again, so the table handed out is always of the file that passed.
TEST_F(RemoveStopwordsTest, LoadCheckRefusesOrRereadsAReplacedTable) {
  writeTable({"the"});
  int checks = 0;
  stopwords_.setLoadCheck([&] {
    ++checks;
    if (checks == 1) {
      // Replaced while the first reading was being checked.
      std::filesystem::remove(dir_.file("hashed.dat"));
      writeTable({"cats"});
    }
  });
  EXPECT_EQ(removeFrom("2:the 2:cats"), "2:the");
  EXPECT_EQ(checks, 2);
  // An unchanged file is not loaded, so not checked, again.
  EXPECT_EQ(removeFrom("2:cats 2:dog"), "2:dog");
  EXPECT_EQ(checks, 2);
  stopwords_.setLoadCheck([] { failOnStderr("refused\n", 1); });
  writeTable({"dog"});
  expectFatal([&] { removeFrom("2:the"); }, ConsoleStream::kStderr, "refused\n", 1);
}

TEST_F(RemoveStopwordsTest, EveryTableOfTheProcessReadsThePathItWasGiven) {
  makeDir(dir_.file("plan"));
  writeFile(dir_.file("plan/hashed.dat"), std::to_string(stopwordHash("cats")) + " cats\n");
  writeTable({"the"});
  HashedStopwordFile::useTableAt("plan/hashed.dat");
  HashedStopwordFile planTable;
  const bool planned = planTable.table().contains("cats");
  const std::string path = HashedStopwordFile::path();
  HashedStopwordFile::useTableAt(HashedStopwordFile::kPath);
  EXPECT_TRUE(planned);
  EXPECT_EQ(path, "plan/hashed.dat");
  EXPECT_TRUE(stopwords_.table().contains("the"));
}

// A run that reads the table once: every object hands out the table the
// first successful reading gave, whatever happens to the file afterwards; a
// reading that fails keeps nothing and fails the same way as without.
TEST_F(RemoveStopwordsTest, ReadOncePerRunSharesTheFirstTableOfTheRun) {
  HashedStopwordFile::readOncePerRun(true);
  expectOpenError([&] { removeFrom("2:the"); }, "./hashed.dat");
  makeDir(dir_.file("hashed.dat"));
  expectOpenError([&] { removeFrom("2:the"); }, "./hashed.dat");
  std::filesystem::remove(dir_.file("hashed.dat"));
  writeTable({"the"});
  EXPECT_EQ(removeFrom("2:the 2:cats"), "2:cats");
  writeTable({"cats"});
  EXPECT_EQ(removeFrom("2:the 2:cats"), "2:cats");
  std::filesystem::remove(dir_.file("hashed.dat"));
  HashedStopwordFile other;
  uint32_t version = 0;
  const bool shared = other.table(&version).contains("the");
  const uint32_t ownVersion = [&] {
    uint32_t v = 0;
    stopwords_.table(&v);
    return v;
  }();
  // Back to watching the file: the kept table is dropped.
  HashedStopwordFile::readOncePerRun(false);
  EXPECT_TRUE(shared);
  EXPECT_EQ(version, 1u);
  EXPECT_EQ(ownVersion, 1u);
  expectOpenError([&] { removeFrom("2:the"); }, "./hashed.dat");
}

TEST(StopwordTypesTest, RemovableTypesAreTheWordTypes) {
  struct TypeCase {
    int32_t type;
    bool removable;
  };
  static const TypeCase kCases[] = {
      {kWordToken, true},          {kReservedWordToken, true},    {kApostropheWordToken, true},
      {kCompoundToken, false},     {kDocumentPhraseToken, false}, {kQueryPhraseToken, false},
      {kStopwordEntryToken, false}};
  for (const TypeCase& c : kCases) EXPECT_EQ(isRemovableTokenType(c.type), c.removable);
}

TEST_F(RemoveStopwordsTest, LoadsAMillionEntries) {
  // A million distinct entries, about 2500 to a bucket.
  std::string content;
  std::string word = "aaaaa";
  for (int i = 0; i < 1000000; ++i) {
    // Spells i in base 26, lowest digit first: 0 is "aaaaa" and 1 is "baaaa", both removed below.
    // "zzzzz" would need i = 11881375, beyond the loop, and "the" has only three letters, so those
    // two stay.
    for (size_t k = 0, n = static_cast<size_t>(i); k < 5; ++k, n /= 26) {
      word[k] = static_cast<char>('a' + n % 26);
    }
    content += std::to_string(stopwordHash(word)) + " " + word + "\n";
  }
  writeFile(dir_.file("hashed.dat"), content);
  EXPECT_EQ(removeFrom("2:aaaaa 2:zzzzz 2:the 2:baaaa"), "2:zzzzz 2:the");
}

}  // namespace

}  // namespace toolchain
