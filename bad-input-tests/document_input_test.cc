// Malformed documents in tarnix's collection. The scanner skips every byte
// that cannot belong to a token (controls, NUL, bytes 128 to 255, carriage
// returns, unclosed tag openers), so a collection that holds one of the
// documents below beside the standard ones must index exactly like the same
// collection with the clean text given with it: the same console, the same
// term weight file and the same index directory, with finite numbers only.
#include <gtest/gtest.h>

#include <string>

#include "test-support/output_checks.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

using namespace std::string_literals;

struct DocumentCase {
  const char* name;
  std::string document;
  std::string cleanDocument;
};

std::string allNonTokenBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    bool tokenByte = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                     b == '_' || b == '/' || b == '<';
    if (!tokenByte) bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const DocumentCase kCases[] = {
    {"Empty", "", "<p></p>\n"},
    {"OnlyBytesThatAreNoToken", allNonTokenBytes(), ""},
    {"ControlAndHighBytesInsideWords",
     "Retr\0ieval sys\xe9tems\x01rank\x7f"
     "docu\xffments"s,
     "Retr ieval sys tems rank docu ments"},
    {"CrLfLineEnds", "Information retrieval\r\nof text,\r\ndocuments.\r\n",
     "Information retrieval\nof text,\ndocuments.\n"},
    {"TruncatedInsideATag", "retrieval systems <a href=\"x", "retrieval systems a href x"},
    {"UnclosedTagOpeners", repeated("<query", 3000), repeated("query ", 3000)},
    {"HugeLine", repeated("retrieval of documents ", 50000),
     repeated("retrieval of documents\n", 50000)},
    {"HugeWord", std::string(100000, 'q') + "uery", std::string(100000, 'q') + "uery\n"},
};

std::string traceFiles(const PipelineSandbox& sandbox) {
  return sandbox.read("trace/docs/vocabulary") + "|" + sandbox.read("trace/docs/model") + "|" +
         sandbox.read("trace/docs/docindex");
}

TEST(DocumentInputTest, MalformedDocumentsIndexLikeTheirCleanText) {
  for (const DocumentCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineSandbox malformed;
    malformed.writeStandardCollection();
    malformed.write("docs/odd", c.document);
    RunResult run = malformed.run(
        "tarnix", {"--trace", "../trace", "../docs", "none", "../stopwords.txt", "../weights.txt"});

    PipelineSandbox clean;
    clean.writeStandardCollection();
    clean.write("docs/odd", c.cleanDocument);
    RunResult expected = clean.run(
        "tarnix", {"--trace", "../trace", "../docs", "none", "../stopwords.txt", "../weights.txt"});

    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, expected.err);
    std::string weights = malformed.read("weights.txt");
    EXPECT_EQ(weights, clean.read("weights.txt"));
    EXPECT_TRUE(traceFiles(malformed) == traceFiles(clean));
    expectFiniteNumbers(weights, 1, "weights.txt");
    expectFiniteNumbers(malformed.read("trace/docs/vocabulary"), 1, "vocabulary");
    expectFiniteNumbers(malformed.read("trace/docs/model"), 0, "model");
  }
}

}  // namespace

}  // namespace toolchain
