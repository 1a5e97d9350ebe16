// Malformed stopword lists, given to the stopword program and to tarnix. The
// stopword program takes every maximal run of non-white-space bytes as one
// word, whatever its bytes and length, so each list below must give the
// hashed table of exactly the words listed with it, and tarnix must index
// the standard collection with that list exactly as with a clean list of the
// same words, one per line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/output_checks.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

namespace {

using namespace std::string_literals;

struct StopwordListCase {
  const char* name;
  std::string list;
  std::vector<std::string> words;
};

std::string manyWordsOnOneLine() {
  std::string line;
  for (int i = 0; i < 20000; ++i) line += "w" + std::to_string(i) + " ";
  return line + "the";
}

std::vector<std::string> manyWords() {
  std::vector<std::string> words;
  words.reserve(20001);
  for (int i = 0; i < 20000; ++i) words.push_back("w" + std::to_string(i));
  words.emplace_back("the");
  return words;
}

const StopwordListCase kCases[] = {
    {"Empty", "", {}},
    {"WhiteSpaceOnly", " \t\n\v\f\r\n  ", {}},
    {"CrLfLineEnds", "the\r\nof\r\nand\r\n", {"the", "of", "and"}},
    {"NoFinalNewline", "the of\nand", {"the", "of", "and"}},
    {"BinaryBytes", "the\0x \xe9t\xff\x01 of\0"s, {"the\0x"s, "\xe9t\xff\x01", "of\0"s}},
    {"HugeLine", manyWordsOnOneLine(), manyWords()},
    {"WordLongerThanAnyLimit",
     std::string(100000, 'x') + " the\n",
     {std::string(100000, 'x'), "the"}},
};

TEST(StopwordListInputTest, EveryListGivesTheTableOfItsWords) {
  for (const StopwordListCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox sandbox;
    sandbox.write("list.txt", c.list);
    RunResult run = sandbox.run("stopword", {"../list.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(sandbox.read("work/hashed.dat") == tableOf(c.words));
  }
}

TEST(StopwordListInputTest, TarnixIndexesAsWithTheCleanList) {
  for (const StopwordListCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox malformed;
    malformed.writeStandardCollection();
    malformed.write("stopwords.txt", c.list);
    RunResult run = malformed.runTarnix();

    PipelineSandbox clean;
    clean.writeStandardCollection();
    std::string list;
    for (const std::string& word : c.words) list += word + "\n";
    clean.write("stopwords.txt", list);
    RunResult expected = clean.runTarnix();

    EXPECT_EQ(expected.status, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, expected.err);
    EXPECT_EQ(malformed.read("weights.txt"), clean.read("weights.txt"));
    EXPECT_FALSE(fileExists(malformed.path("work/hashed.dat")));
    EXPECT_FALSE(fileExists(malformed.path("work/tempmodel.txt")));
  }
}

}  // namespace

}  // namespace toolchain
