// Malformed inputs of marlet other than the index files: the hashed stopword
// file in its working directory, the thesaurus, the query files and the
// numbers of its command line. Each case runs marlet on the standard index
// and must act exactly like the run on the clean input given with it (the
// documented reading of each input), with finite numbers only; inputs that
// cannot be used end the run with their documented message and status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test-support/output_checks.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

namespace {

using namespace std::string_literals;

// A sandbox holding a copy of a standard index and the standard queries.
struct QuerySandbox : PipelineSandbox {
  explicit QuerySandbox(bool stopwordsAreTerms = false) {
    copyIndexFrom(standardIndex(stopwordsAreTerms));
    writeStandardQueries();
  }
};

std::string standardTable() { return tableOf({"the", "of", "a", "to", "by", "and", "with"}); }

std::string firstLines(const std::string& text, int count) {
  size_t end = 0;
  for (int i = 0; i < count; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A malformed input and the clean one it must act like.
struct InputCase {
  const char* name;
  std::string malformed;
  std::string clean;
};

const char* const kWeightMethods[] = {"1", "2", "3"};

// Writes the malformed and the clean content of `c` to `file` of two query
// sandboxes and expects the same marlet outcome under every weight method.
void expectLikeClean(const std::string& file, const InputCase& c, bool stopwordsAreTerms = false) {
  SCOPED_TRACE(c.name);
  for (const char* method : kWeightMethods) {
    SCOPED_TRACE(std::string("weightMethod ") + method);
    QuerySandbox malformed(stopwordsAreTerms);
    malformed.write(file, c.malformed);
    MarletOutcome outcome = malformed.runMarlet({"--rank", "3"}, "1", method);
    QuerySandbox clean(stopwordsAreTerms);
    clean.write(file, c.clean);
    MarletOutcome expected = clean.runMarlet({"--rank", "3"}, "1", method);
    EXPECT_EQ(outcome.run.status, 0) << outcome.run.out << outcome.run.err;
    // A query left without terms is named on standard error in both.
    EXPECT_EQ(outcome.run.err, expected.run.err);
    expectSameOutcome(outcome, expected);
    expectFiniteNumbers(outcome.vectors, 0, "vector.001");
    expectRunLines(outcome.results);
  }
}

TEST(MarletInputTest, MalformedHashedStopwordFilesLoadTheirValidLines) {
  static const InputCase kCases[] = {
      {"Empty", "", tableOf({})},
      {"TruncatedAfterBucket99", firstLines(standardTable(), 100), tableOf({"a", "with"})},
      {"CrLfLineEnds", withCrLf(standardTable()), standardTable()},
      {"NoFinalNewline", standardTable().substr(0, standardTable().size() - 1), standardTable()},
      {"BinaryLines", "\0\xff the\n\x01\n"s + standardTable() + "\x80\x7f of\n", standardTable()},
      {"HugeLine", "5 " + std::string(1 << 21, 'z') + "\n" + standardTable(), standardTable()},
      {"LinesWithoutWordsOrFields", "\n   \n213\n" + standardTable(), standardTable()},
      {"BucketNumbersThatAreNoBucket", "abc of\n-213 of\n397 of\n99999999999 of\n 213x of\n",
       tableOf({})},
      {"BucketNumbersWithAFraction", "213.0 of\n47.9 with\n", tableOf({"of", "with"})},
      {"WordsInTheWrongBucket", "5 of\n213 with\n", tableOf({})},
      {"TabsBelongToWords", "213 of\twith\n47\twith\n", tableOf({})},
  };
  // The index keeps the stopwords as terms, so every stopword that the
  // table misses shows in the query vectors.
  for (const InputCase& c : kCases) expectLikeClean("work/hashed.dat", c, true);
}

TEST(MarletInputTest, UnreadableHashedStopwordFileEndsTheRunAtTheFirstQuery) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory" : "missing");
    QuerySandbox sandbox;
    std::remove(sandbox.path("work/hashed.dat").c_str());
    if (directory) makeDir(sandbox.path("work/hashed.dat"));
    MarletOutcome outcome = sandbox.runMarlet();
    EXPECT_EQ(outcome.run.status, 1);
    EXPECT_EQ(outcome.run.out, "error open file:./hashed.dat\n");
    EXPECT_EQ(outcome.run.err, std::string("marlet: cannot open './hashed.dat': ") +
                                   (directory ? "Is a directory" : "No such file or directory") +
                                   " (stopword writes it into the working directory)\n"
                                   "marlet: or run marlet with --stopwords index, which takes the "
                                   "table the index was built with ('../trace/docs/hashed.dat')\n");
    EXPECT_EQ(outcome.vectors, "");
    EXPECT_FALSE(fileExists(sandbox.path("tovrin/trel-results.txt")));
  }
}

TEST(MarletInputTest, MalformedThesauriFileTheirWellFormedPairs) {
  const std::string pair = "retriev (0.5) search\n";
  static const InputCase kCases[] = {
      {"Empty", "", ""},
      {"LinesMissingAPart",
       "retriev 0.5 search\n(0.5) search\nx(0.5) retriev\nretriev (0.5)\nretriev (0.5) \n"
       "retriev (\n\n((((\n",
       ""},
      {"CrLfLineEnds", withCrLf(pair), pair},
      {"NoFinalNewline", "retriev (0.5) search", pair},
      {"HugeLine", "retriev (0.5) " + std::string(1 << 20, 's') + "\n", pair},
      {"BinaryHeadWord", "\x01\xff (0.5) retriev\n", "zzz (0.5) retriev\n"},
      {"WeightsThatAreNoNumber", "retriev (nan) search\nretriev (1e99999) x\nretriev (-) y\n",
       "retriev (0) search\nretriev (1) x\nretriev (2) y\n"},
      {"WordsInAnotherCase", "Retriev (0.5) search\nRETRIEV (0.5) retriev\n",
       "zzz (0.5) search\nretriev (0.5) zzz\n"},
  };
  for (const InputCase& c : kCases) expectLikeClean("thesaurus.txt", c);
}

TEST(MarletInputTest, UnreadableThesaurusActsAsAnEmptyOne) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory" : "missing");
    QuerySandbox sandbox;
    std::remove(sandbox.path("thesaurus.txt").c_str());
    if (directory) makeDir(sandbox.path("thesaurus.txt"));
    MarletOutcome outcome = sandbox.runMarlet({"--rank", "3"}, "1", "2");
    QuerySandbox empty;
    empty.write("thesaurus.txt", "");
    MarletOutcome expected = empty.runMarlet({"--rank", "3"}, "1", "2");
    EXPECT_EQ(outcome.run.status, 0);
    EXPECT_EQ(outcome.run.err, "");
    expectSameOutcome(outcome, expected);
  }
}

TEST(MarletInputTest, MalformedQueryFilesWeighLikeTheirCleanText) {
  static const InputCase kCases[] = {
      {"Empty", "", "the of a\n"},
      {"OnlyBytesThatAreNoToken", "\0\x01\r\n\t\x7f\x80\xff.,;:!?-'\""s, ""},
      {"ControlAndHighBytesInsideWords", "Retr\0ieval\xe9thesaurus\x01stemming"s,
       "Retr ieval thesaurus stemming"},
      {"CrLfLineEnds", "Retrieval of\r\ndocuments\r\n", "Retrieval of\ndocuments\n"},
      {"TruncatedInsideATag", "stemming <b class=\"w", "stemming b class w"},
      {"HugeLine", repeated("retrieval of documents ", 50000),
       repeated("retrieval of documents\n", 50000)},
      {"HugeWord", std::string(100000, 'w') + " thesaurus",
       std::string(100000, 'w') + "\nthesaurus\n"},
  };
  for (const InputCase& c : kCases) expectLikeClean("queries/odd", c);
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> options;
  const char* irMethod;
  const char* weightMethod;
  // The clean command line it must act like; empty options and null methods
  // when the run must fail with `err` instead.
  std::vector<std::string> cleanOptions;
  const char* cleanIrMethod;
  const char* cleanWeightMethod;
  const char* err;
};

const ArgumentCase kArgumentCases[] = {
    {"IrMethodWithoutDigits", {"--rank", "3"}, "abc", "1", {"--rank", "3"}, "1", "1", ""},
    {"IrMethodBelowTheRange", {"--rank", "3"}, "-99999999999", "2", {"--rank", "3"}, "3", "2", ""},
    {"IrMethodAboveTheRange", {"--rank", "3"}, "99999999999", "1", {"--rank", "3"}, "4", "1", ""},
    {"IrMethodWithTrailingText", {"--rank", "3"}, " 4x", "3", {"--rank", "3"}, "4", "3", ""},
    {"WeightMethodWithTrailingText", {}, "1", "2abc", {}, "1", "2", ""},
    // Options are read by the one rule of every option: out of range is refused.
    {"RankBeyondTheRange",
     {"--rank", "99999999999"},
     "1",
     "1",
     {},
     nullptr,
     nullptr,
     "Error: --rank needs a positive integer\n"
     "marlet: --rank takes a whole number from 1 to 1000000, not '99999999999'\n"},
    {"WeightMethodWithoutDigits",
     {},
     "1",
     "abc",
     {},
     nullptr,
     nullptr,
     "Error: weightMethod must be 1, 2 or 3\n"},
    {"WeightMethodZero",
     {},
     "1",
     "0",
     {},
     nullptr,
     nullptr,
     "Error: weightMethod must be 1, 2 or 3\n"},
    {"WeightMethodNegative",
     {},
     "1",
     "-2",
     {},
     nullptr,
     nullptr,
     "Error: weightMethod must be 1, 2 or 3\n"},
    {"WeightMethodBeyondTheRange",
     {},
     "1",
     "99999999999",
     {},
     nullptr,
     nullptr,
     "Error: weightMethod must be 1, 2 or 3\n"},
    {"RankZero",
     {"--rank", "0"},
     "1",
     "1",
     {},
     nullptr,
     nullptr,
     "Error: --rank needs a positive integer\n"
     "marlet: --rank takes a whole number from 1 to 1000000, not '0'\n"},
    {"RankNegative",
     {"--rank", "-3"},
     "1",
     "1",
     {},
     nullptr,
     nullptr,
     "Error: --rank needs a positive integer\n"
     "marlet: --rank takes a whole number from 1 to 1000000, not '-3'\n"},
    {"RankWithoutDigits",
     {"--rank", "many"},
     "1",
     "1",
     {},
     nullptr,
     nullptr,
     "Error: --rank needs a positive integer\n"
     "marlet: --rank takes a whole number from 1 to 1000000, not 'many'\n"},
};

TEST(MarletInputTest, CommandLineNumbersReadByTheLeadingDigitsRule) {
  for (const ArgumentCase& c : kArgumentCases) {
    SCOPED_TRACE(c.name);
    QuerySandbox sandbox;
    MarletOutcome outcome = sandbox.runMarlet(c.options, c.irMethod, c.weightMethod);
    EXPECT_EQ(outcome.run.err, c.err);
    if (c.cleanIrMethod == nullptr) {
      EXPECT_EQ(outcome.run.status, 1);
      EXPECT_EQ(outcome.run.out, "");
      EXPECT_FALSE(fileExists(sandbox.path("trace/queryvectors/vector.001")));
      continue;
    }
    QuerySandbox clean;
    MarletOutcome expected = clean.runMarlet(c.cleanOptions, c.cleanIrMethod, c.cleanWeightMethod);
    EXPECT_EQ(outcome.run.status, 0);
    expectSameOutcome(outcome, expected);
    expectFiniteNumbers(outcome.vectors, 0, "vector.001");
  }
}

}  // namespace

}  // namespace toolchain
