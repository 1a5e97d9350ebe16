/*
 * Checks SparseVector against its cursor and ordering rules, first with a table of short operation
 * sequences, then with larger and more specific scenarios. The table cases each start from a new
 * vector and compare entries, cursor and last result. A bulk run compares the cursor with a
 * std::set after every add, so that block splits are covered too. The last tests take the text
 * form through real files in a scratch directory and expect a fatal error when the input or output
 * is not open.
 */
#include "index-model/sparse_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"
#include "test-support/vector_dump.h"

namespace toolchain {

namespace {

// One value for each operation a table row can name; kAdd and kAddPhrase differ only in the phrase
// argument passed to add.
enum class Op { kAdd, kAddPhrase, kFind, kFirst, kNext, kMaxCount, kSetWeight };

struct Step {
  Op op;
  int arg = 0;
};

// Applies one step; returns its result (0 for add).
int apply(SparseVector& vector, const Step& step) {
  switch (step.op) {
    case Op::kAdd:
      vector.add(step.arg, false);
      return 0;
    case Op::kAddPhrase:
      vector.add(step.arg, true);
      return 0;
    case Op::kFind:
      // The bool turns into 1 or 0, so that it can share one int result with maxCount, which may
      // return -1.
      return vector.find(step.arg);
    case Op::kFirst:
      return vector.first();
    case Op::kNext:
      return vector.next();
    case Op::kMaxCount:
      return vector.maxCount();
    case Op::kSetWeight:
      return vector.setWeight(static_cast<float>(step.arg));
  }
  return 0;
}

// In `entries`, each item is termId, "x" and count, with a trailing "p" when the phrase flag is
// set: "4x2p 6x2" is term 4 counted twice as a phrase, then term 6 counted twice.
struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
  const char* entries;  // dumpEntries afterwards
  int cursor;           // currentTermId afterwards
  int result;           // result of the last step
};

// Rows ending in an add have result 0 because apply returns that constant, so they are decided by
// entries and cursor. In "next at the tail", first goes to 1, the first next to 2, and the second
// next finds nothing more, which gives cursor -1 and result 0.
const SequenceCase kSequences[] = {
    {"counts and orders",
     {{Op::kAdd, 5}, {Op::kAdd, 3}, {Op::kAdd, 5}, {Op::kAdd, 9}},
     "3x1 5x2 9x1",
     9,
     0},
    {"insert in front leaves cursor on the larger",
     {{Op::kAdd, 5}, {Op::kAdd, 3}},
     "3x1 5x1",
     5,
     0},
    {"counting keeps the cursor", {{Op::kAdd, 5}, {Op::kAdd, 3}, {Op::kAdd, 3}}, "3x2 5x1", 3, 0},
    {"insert in the middle", {{Op::kAdd, 2}, {Op::kAdd, 8}, {Op::kAdd, 5}}, "2x1 5x1 8x1", 8, 0},
    {"-1 is ignored on an empty vector", {{Op::kAdd, -1}}, "", -1, 0},
    {"-1 leaves the cursor", {{Op::kAdd, 5}, {Op::kAdd, 3}, {Op::kAdd, -1}}, "3x1 5x1", 5, 0},
    {"phrase flag is set on creation only",
     {{Op::kAddPhrase, 4}, {Op::kAdd, 4}, {Op::kAdd, 6}, {Op::kAddPhrase, 6}},
     "4x2p 6x2",
     6,
     0},
    {"find absent drops the cursor",
     {{Op::kAdd, 2}, {Op::kAdd, 4}, {Op::kFind, 3}},
     "2x1 4x1",
     -1,
     0},
    {"find present", {{Op::kAdd, 2}, {Op::kAdd, 4}, {Op::kFind, 2}}, "2x1 4x1", 2, 1},
    {"setWeight without cursor",
     {{Op::kAdd, 2}, {Op::kFind, 7}, {Op::kSetWeight, 1}},
     "2x1",
     -1,
     0},
    {"next at the tail",
     {{Op::kAdd, 1}, {Op::kAdd, 2}, {Op::kFirst}, {Op::kNext}, {Op::kNext}},
     "1x1 2x1",
     -1,
     0},
    {"next without cursor", {{Op::kAdd, 1}, {Op::kMaxCount}, {Op::kNext}}, "1x1", -1, 0},
    {"first on an empty vector", {{Op::kFirst}}, "", -1, 0},
    {"maxCount",
     {{Op::kAdd, 1},
      {Op::kAdd, 2},
      {Op::kAdd, 2},
      {Op::kAdd, 2},
      {Op::kAdd, 2},
      {Op::kAdd, 3},
      {Op::kAdd, 3},
      {Op::kMaxCount}},
     "1x1 2x4 3x2",
     -1,
     4},
    {"maxCount of an empty vector", {{Op::kMaxCount}}, "", -1, -1},
};

TEST(SparseVectorTest, OperationSequences) {
  for (const SequenceCase& c : kSequences) {
    SparseVector vector;
    int result = 0;
    // Each step overwrites the result, so only that of the last one is compared.
    for (const Step& step : c.steps) result = apply(vector, step);
    EXPECT_EQ(dumpEntries(vector), c.entries) << c.name;
    // Read after dumpEntries, so the check also relies on the dump leaving the cursor where it
    // was.
    EXPECT_EQ(vector.currentTermId(), c.cursor) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
}

TEST(SparseVectorTest, NewEntriesAndTheAccessorsWithoutCursor) {
  SparseVector vector;
  // Adding to an empty vector puts the cursor on the new entry, so its starting values can be read
  // at once.
  vector.add(3, true);
  EXPECT_EQ(vector.currentCount(), 1);
  EXPECT_EQ(vector.currentWeight(), 0.0f);
  EXPECT_EQ(vector.currentAuxWeight(), 1.0f);
  EXPECT_TRUE(vector.currentPhrase());
  EXPECT_TRUE(vector.setCount(7));
  EXPECT_TRUE(vector.setWeight(0.5f));
  EXPECT_TRUE(vector.setAuxWeight(0.25f));
  EXPECT_TRUE(vector.setPhrase(false));

  // Term 4 is absent, so this drops the cursor, and the accessors below must give their fixed
  // values.
  vector.find(4);
  EXPECT_EQ(vector.currentTermId(), -1);
  EXPECT_EQ(vector.currentCount(), -1);
  EXPECT_EQ(vector.currentWeight(), -1.0f);
  EXPECT_EQ(vector.currentAuxWeight(), -1.0f);
  // The entry's own flag was set to false above, so true can only come from the case without a
  // cursor.
  EXPECT_TRUE(vector.currentPhrase());
  EXPECT_FALSE(vector.setCount(1));
  EXPECT_FALSE(vector.setAuxWeight(1.0f));
  EXPECT_FALSE(vector.setPhrase(true));

  // The setters refused in between must not have changed the entry: its count is still 7, not 1.
  ASSERT_TRUE(vector.first());
  EXPECT_EQ(vector.currentCount(), 7);
  EXPECT_EQ(vector.currentWeight(), 0.5f);
  EXPECT_EQ(vector.currentAuxWeight(), 0.25f);
  EXPECT_FALSE(vector.currentPhrase());

  vector.clear();
  EXPECT_TRUE(vector.empty());
  EXPECT_EQ(vector.currentTermId(), -1);
}

// A count read from a file can already be the largest value; counting one
// more occurrence keeps it there.
TEST(SparseVectorTest, CountSaturatesAtTheLargestValue) {
  SparseVector vector;
  vector.add(4, false);
  vector.setCount(std::numeric_limits<int32_t>::max());
  // Without the limit check in addAt this add would overflow a signed integer, which is undefined
  // behavior.
  vector.add(4, false);
  ASSERT_TRUE(vector.find(4));
  EXPECT_EQ(vector.currentCount(), std::numeric_limits<int32_t>::max());
}

TEST(SparseVectorTest, CopyFromTakesIdsCountsAndWeightsOnly) {
  SparseVector source;
  // The ids go in from 999 down to 0, so every add after the first inserts at the front and full
  // blocks are split. Every second entry gets the phrase flag, which the copy must not take over.
  for (int id = 0; id < 1000; ++id) source.add(999 - id, id % 2 == 0);
  source.find(500);
  source.setCount(3);
  source.setWeight(0.75f);
  source.setAuxWeight(0.3f);

  SparseVector copy;
  // An entry the source lacks, put in to show that copyFrom replaces the old contents instead of
  // merging with them.
  copy.add(5000, true);
  copy.copyFrom(source);
  EXPECT_EQ(source.currentTermId(), 500);
  EXPECT_EQ(copy.size(), 1000u);
  // The copy's cursor is on its last entry, while the source's cursor stays on 500.
  EXPECT_EQ(copy.currentTermId(), 999);
  ASSERT_TRUE(copy.find(500));
  EXPECT_EQ(copy.currentCount(), 3);
  EXPECT_EQ(copy.currentWeight(), 0.75f);
  // The source holds 0.3 here; the copy has the value of a new entry instead.
  EXPECT_EQ(copy.currentAuxWeight(), 1.0f);
  EXPECT_FALSE(copy.find(5000));
  bool anyPhrase = false;
  copy.visitEntries([&](const VectorEntry& entry) { anyPhrase = anyPhrase || entry.phrase; });
  EXPECT_FALSE(anyPhrase);

  copy.copyFrom(SparseVector());
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy.currentTermId(), -1);
}

// Random insertion order exercises block splits: after every add the cursor
// must follow the rules, checked against an ordered set.
TEST(SparseVectorTest, ManyDistinctTermsInRandomOrder) {
  std::vector<int> ids(100000);
  std::iota(ids.begin(), ids.end(), 0);
  // Multiples of 3 leave gaps, so a number such as 1 is known to be absent in the last check.
  for (int& id : ids) id *= 3;
  std::mt19937 random(12345);
  // The first 2000 ids stay in order and are appended, filling seven blocks of 256 and putting 208
  // entries in an eighth; the random ids that follow then have to split full blocks.
  std::shuffle(ids.begin() + 2000, ids.end(), random);  // an ascending run first, then random

  SparseVector vector;
  std::set<int> present;
  for (int id : ids) {
    vector.add(id, false);
    // Looked up before the id joins the set. With 0, 3 and 9 present, adding 6 must leave the
    // cursor on 9; adding 12 finds nothing larger, so the cursor must be on 12 itself.
    auto larger = present.upper_bound(id);
    int expectedCursor = larger == present.end() ? id : *larger;
    present.insert(id);
    ASSERT_EQ(vector.currentTermId(), expectedCursor) << id;
  }
  ASSERT_EQ(vector.size(), ids.size());

  std::shuffle(ids.begin(), ids.end(), random);
  for (size_t i = 0; i < ids.size(); i += 7) {
    // These ids are all present, so the add only counts, and the true passed here must not reach
    // the phrase flag, which the walk below checks.
    vector.add(ids[i], true);
    ASSERT_EQ(vector.currentTermId(), ids[i]);
  }
  int expected = 0;
  bool more = vector.first();
  while (more) {
    ASSERT_EQ(vector.currentTermId(), expected);
    ASSERT_FALSE(vector.currentPhrase());
    expected += 3;
    more = vector.next();
  }
  // The walk ends one step past the last id, 299997, which proves that no entry was missed at a
  // block boundary.
  EXPECT_EQ(expected, 300000);
  EXPECT_EQ(vector.maxCount(), 2);
  // Index 7 is a multiple of 7, so this id was counted a second time in the loop above.
  EXPECT_TRUE(vector.find(ids[7]));
  EXPECT_EQ(vector.currentCount(), 2);
  EXPECT_FALSE(vector.find(1));
}

TEST(SparseVectorTest, ReadVectorLineReadsTheModelInputStreams) {
  ScratchDir dir;
  const std::string path = dir.file("model");
  // The first token of each line is the label, so the first line holds the groups "3 2 0.5 1 0"
  // and "8 1 0.25 1 1". The third has groups for 9 and 4, then one for -1 that is skipped, and "7
  // 7", which is too short to count.
  writeFile(path,
            "17 3 2 0.5 1 0 8 1 0.25 1 1\n"
            "5\n"
            "1 9 2 0.5 1 0 4 3 0.25 1 1 -1 5 5 5 5 7 7\r\n");
  VectorLineInput one;
  VectorLineInput two;
  ASSERT_TRUE(one.open(path));
  ASSERT_TRUE(two.open(path));
  SparseVector vector;
  ASSERT_TRUE(vector.readVectorLine(one, path));
  EXPECT_EQ(dumpEntries(vector), "3x2 8x1p");
  ASSERT_TRUE(vector.find(3));
  EXPECT_EQ(vector.currentWeight(), 0.5f);
  EXPECT_EQ(vector.currentAuxWeight(), 1.0f);
  ASSERT_TRUE(vector.find(8));
  EXPECT_EQ(vector.currentWeight(), 0.25f);

  // A line with only a label is a successful read of an empty vector, unlike the end of the input
  // further down.
  EXPECT_TRUE(vector.readVectorLine(one, path));
  EXPECT_TRUE(vector.empty());
  // Out of order, a -1 group and an incomplete group: each group still goes
  // to its own entry.
  EXPECT_TRUE(vector.readVectorLine(one, path));
  EXPECT_EQ(dumpEntries(vector), "4x3p 9x2");
  ASSERT_TRUE(vector.find(9));
  EXPECT_EQ(vector.currentWeight(), 0.5f);
  EXPECT_FALSE(vector.readVectorLine(one, path));
  EXPECT_TRUE(vector.empty());

  // The second stream has its own position.
  EXPECT_TRUE(vector.readVectorLine(two, path));
  EXPECT_EQ(dumpEntries(vector), "3x2 8x1p");
  one.close();
  two.close();

  // The path given here is not opened; it only has to appear in the message.
  expectFatal([&] { vector.readVectorLine(one, "tempmodel.txt"); }, ConsoleStream::kStdout,
              "Error openingfile: tempmodel.txt\n", -1);
  EXPECT_FALSE(two.open(dir.file("missing")));
  ASSERT_TRUE(two.open(path));
  // A failed open must also end the earlier successful one, since the read that follows is
  // expected to find the input not open.
  EXPECT_FALSE(two.open(dir.path()));
  expectFatal([&] { vector.readVectorLine(two, "m"); }, ConsoleStream::kStdout,
              "Error openingfile: m\n", -1);
}

TEST(SparseVectorTest, WriteVectorLineAppendsToTheQueryVectorFile) {
  ScratchDir dir;
  const std::string path = dir.file("vector.001");
  SparseVector vector;
  vector.add(3, false);
  vector.setCount(2);
  vector.setWeight(0.5f);
  {
    File file = File::openForWriting(path);
    EXPECT_TRUE(vector.writeVectorLine(file));
    // Term 12 lies beyond the last entry, so the cursor moves to it and the two setters change
    // this entry, not term 3.
    vector.add(12, true);
    vector.setWeight(std::nanf(""));
    vector.setAuxWeight(1e-5f);
    EXPECT_TRUE(vector.writeVectorLine(file));
  }
  // The first call's line is followed by the second's, which repeats term 3 and adds term 12. Its
  // NaN weight is written as 0, and its auxWeight as 1e-05.
  EXPECT_EQ(readFile(path), " 1 3  2  0.5  1  0  \n 1 3  2  0.5  1  0  12  1  0  1e-05  1  \n");

  File closed;
  expectFatal([&] { vector.writeVectorLine(closed); }, ConsoleStream::kStdout,
              "Error opening file: \n", -1);
  // A directory cannot be opened for writing, so this File is not open either and gives the same
  // message as the default one.
  File unopened = File::openForWriting(dir.path());
  expectFatal([&] { vector.writeVectorLine(unopened); }, ConsoleStream::kStdout,
              "Error opening file: \n", -1);
}

}  // namespace

}  // namespace toolchain
